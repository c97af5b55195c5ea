// The COM port map "ComPortsW.TXT" in the program folder.
#include "link/PortMap.h"
#include "link/LinkFixture.h"

namespace vardo::test {
namespace {

class PortMapTest : public LinkTest {};

TEST_F(PortMapTest, WithoutMapComNIsTtySNMinus1) {
  EXPECT_EQ(resolvePortName("COM1"), "/dev/ttyS0");
  EXPECT_EQ(resolvePortName("COM10"), "/dev/ttyS9");
  EXPECT_EQ(resolvePortName("/dev/pts/7"), "/dev/pts/7");
  EXPECT_EQ(resolvePortName("COM11"), "");
  EXPECT_EQ(resolvePortName("ttyS0"), "");
  EXPECT_EQ(resolvePortName(""), "");
}

TEST_F(PortMapTest, MapLinesAndGarbage) {
  dir.write("ComPortsW.TXT",
            "# programmer on the USB adapter\r\n"
            "\r\n"
            "COM3=/dev/ttyUSB0\r\n"
            "  COM4 = /dev/ttyACM1  \n"
            "COM5=relative/path\n"
            "COM6=\n"
            "COM7\n"
            "com8=/dev/ttyUSB8\n"
            "COM11=/dev/ttyUSB11\n"
            "\x01\xff garbage =/x\n"
            "COM9=/dev/first\n"
            "COM9=/dev/second\n"
            "#COM10=/dev/commented");
  const std::pair<const char*, const char*> cases[] = {
      {"COM3", "/dev/ttyUSB0"}, {"COM4", "/dev/ttyACM1"}, {"COM5", "/dev/ttyS4"},
      {"COM6", "/dev/ttyS5"},   {"COM7", "/dev/ttyS6"},   {"COM8", "/dev/ttyS7"},
      {"COM9", "/dev/second"},  {"COM10", "/dev/ttyS9"},  {"COM1", "/dev/ttyS0"}};
  for (const auto& [name, path] : cases) EXPECT_EQ(resolvePortName(name), path) << name;
}

TEST_F(PortMapTest, EditedMapCountsAtTheNextLookUp) {
  dir.write("ComPortsW.TXT", "COM2=/dev/a\n");
  EXPECT_EQ(resolvePortName("COM2"), "/dev/a");
  dir.write("ComPortsW.TXT", "COM2=/dev/b\n");
  EXPECT_EQ(resolvePortName("COM2"), "/dev/b");
}

}  // namespace
}  // namespace vardo::test
