// SPDX-License-Identifier: GPL-3.0-or-later
// The COM port map "ComPortsW.TXT" in the program folder.
#include "link/PortMap.h"
#include "link/LinkFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vardo::test {
namespace {

// LinkTest points the program folder at an empty temporary one, so a map exists only where a test
// writes it.
class PortMapTest : public LinkTest {};

TEST_F(PortMapTest, WithoutMapComNIsTtySNMinus1) {
  // The tty number is one below the COM number: COM1 gives ttyS0 and COM10 gives ttyS9. An
  // absolute path passes through unchanged, and any other name gives an empty string.
  EXPECT_EQ(resolvePortName("COM1"), "/dev/ttyS0");
  EXPECT_EQ(resolvePortName("COM10"), "/dev/ttyS9");
  EXPECT_EQ(resolvePortName("/dev/pts/7"), "/dev/pts/7");
  EXPECT_EQ(resolvePortName("COM11"), "");
  EXPECT_EQ(resolvePortName("ttyS0"), "");
  EXPECT_EQ(resolvePortName(""), "");
}

TEST_F(PortMapTest, MapLinesAndGarbage) {
  // Line endings are mixed and the last line has none. Unusable lines stand between good ones to
  // show that they do not stop the reading.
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
  // COM5, COM6 and COM7 have no absolute path in the map, so they keep their default, as does
  // COM10, whose line is commented out. For COM9, listed twice, the later line wins.
  const std::pair<const char*, const char*> cases[] = {
      {"COM3", "/dev/ttyUSB0"}, {"COM4", "/dev/ttyACM1"}, {"COM5", "/dev/ttyS4"},
      {"COM6", "/dev/ttyS5"},   {"COM7", "/dev/ttyS6"},   {"COM8", "/dev/ttyUSB8"},
      {"COM9", "/dev/second"},  {"COM10", "/dev/ttyS9"},  {"COM1", "/dev/ttyS0"}};
  for (const auto& [name, path] : cases) EXPECT_EQ(resolvePortName(name), path) << name;
}

struct MapCase {
  const char* what;
  std::string file;
  const char* port;
  const char* path;
  // Given without the file name, which the loop puts in front before comparing.
  std::vector<std::string> reported;  // the lines reported as not used
};

TEST_F(PortMapTest, KeysInAnyCaseByteOrderMarkCommentsAndReportedLines) {
  const MapCase cases[] = {
      {"lower-case key", "com3=/dev/ttyUSB0\n", "COM3", "/dev/ttyUSB0", {}},
      {"mixed case, asked in lower case", "Com10=/dev/ttyACM0\n", "com10", "/dev/ttyACM0", {}},
      {"byte-order mark", "\xEF\xBB\xBF" "COM1=/dev/ttyUSB1\r\n", "COM1", "/dev/ttyUSB1", {}},
      {"trailing comment", "COM2=/dev/ttyUSB2   # the programmer\n", "COM2", "/dev/ttyUSB2", {}},
      {"relative value", "COM5=ttyUSB0\n", "COM5", "/dev/ttyS4", {"line 1 not used (expected COMn=/dev/...): COM5=ttyUSB0"}},
      {"no equals sign", "# map\nCOM3 /dev/ttyUSB0\n", "COM3", "/dev/ttyS2",
       {"line 2 not used (expected COMn=/dev/...): COM3 /dev/ttyUSB0"}},
      {"port beyond 10", "COM11=/dev/ttyUSB0\nCOM4=/dev/x\n", "COM4", "/dev/x",
       {"line 1 not used (expected COMn=/dev/...): COM11=/dev/ttyUSB0"}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Lines already reported are remembered between look-ups, so each case starts with that memory
    // cleared.
    resetPortMapReports();
    std::vector<std::string> reported;
    // The callback refers to a vector local to this loop pass. It is replaced at the next pass and
    // must be removed after the loop, before any further look-up could call it.
    setPortMapWarning([&](const std::string& text) { reported.push_back(text); });
    dir.write("ComPortsW.TXT", c.file);
    EXPECT_EQ(resolvePortName(c.port), c.path);
    EXPECT_EQ(resolvePortName(c.port), c.path);  // read again: reported once
    ASSERT_EQ(reported.size(), c.reported.size());
    for (size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], "ComPortsW.TXT " + c.reported[i]);
  }
  setPortMapWarning(nullptr);
}

TEST_F(PortMapTest, EditedMapCountsAtTheNextLookUp) {
  dir.write("ComPortsW.TXT", "COM2=/dev/a\n");
  EXPECT_EQ(resolvePortName("COM2"), "/dev/a");
  // The new text has the same length and follows at once, so a cache checked by file size or a
  // coarse time stamp would still answer /dev/a.
  dir.write("ComPortsW.TXT", "COM2=/dev/b\n");
  EXPECT_EQ(resolvePortName("COM2"), "/dev/b");
}

// A pipe or folder in the map's place is no map (a pipe without a writer would block the look-up).
TEST_F(PortMapTest, APipeOrFolderInTheMapsPlaceIsNoMap) {
  ASSERT_EQ(::mkfifo(dir.file("ComPortsW.TXT").c_str(), 0600), 0);
  EXPECT_EQ(resolvePortName("COM2"), "/dev/ttyS1");
  // The pipe has to go first, since mkdir fails while the name is taken.
  ASSERT_EQ(::unlink(dir.file("ComPortsW.TXT").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("ComPortsW.TXT").c_str(), 0700), 0);
  // With a folder there, the look-up again falls back to the default, ttyS1 for COM2.
  EXPECT_EQ(resolvePortName("COM2"), "/dev/ttyS1");
}

}  // namespace
}  // namespace vardo::test
