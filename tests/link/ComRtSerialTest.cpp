// SPDX-License-Identifier: GPL-3.0-or-later
// ComRt over the serial port: what it asks of the port object, the block framing, the port
// names, the start-up deletion of "COM" files.
#include "link/MemoryBridge.h"
#include "link/LinkFixture.h"

#include <sys/stat.h>

#include <fstream>

namespace vardo::test {
namespace {

using ::testing::ElementsAre;

// LinkTest gives every test a fresh working folder and reset link state. No device is added to the
// bridge, so OPENCOM goes to the serial port.
class ComRtSerialTest : public LinkTest {
 protected:
  MemoryBridge noDevices;  // keeps the real USB bus out of these tests
};

TEST_F(ComRtSerialTest, OpenWithoutBridgeConnectsTheComPort) {
  createRecorded();
  ComRt::OPENCOM(3, 115200);
  // The list is exact, order included: OPENCOM closes the port before it connects, and sets the
  // baud rate last.
  EXPECT_THAT(serial->calls, ElementsAre("close", "connect COM3", "configure 115200"));
  EXPECT_FALSE(ComRt::D2XXAKT);
  ComRt::CLOSECOM();
  EXPECT_EQ(serial->calls.back(), "close");
}

TEST_F(ComRtSerialTest, PortPathReplacesThePortNumber) {
  createRecorded();
  ComRt::setPortPath("/tmp/vardo-link");
  ComRt::OPENCOM(3, 115200);
  // Index 0 is the close that OPENCOM makes first, so the connect is the second call.
  EXPECT_EQ(serial->calls[1], "connect /tmp/vardo-link");
}

TEST_F(ComRtSerialTest, EachSendIsOneWriteOfTheLowBytes) {
  createRecorded();
  ComRt::OPENCOM(1, 115200);
  // 0x1A5 does not fit in a byte: bits above the low eight are dropped and 0xA5 is sent. Likewise
  // 0x104 goes out as 4 in the next call.
  ComRt::OUTCOM(0x1A5);
  ComRt::OUTCOM4BT(1, 2, 3, 0x104);
  ComRt::OUTCOM8BT(8, 7, 6, 5, 4, 3, 2, 1);
  TDATARY da{};
  for (int i = 0; i < 32; ++i) da[i] = i;
  // The leading byte and the 32 data bytes must reach the port as a single 33-byte write, not as
  // two.
  ComRt::OUTCOM32DBT(0xE7, da);

  ASSERT_EQ(serial->sends.size(), 4u);
  EXPECT_THAT(serial->sends[0], ElementsAre(0xA5));
  EXPECT_THAT(serial->sends[1], ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(serial->sends[2], ElementsAre(8, 7, 6, 5, 4, 3, 2, 1));
  std::vector<uint8_t> expected{0xE7};
  for (int i = 0; i < 32; ++i) expected.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(serial->sends[3], expected);
}

TEST_F(ComRtSerialTest, ReceivesPassTheirTimeOuts) {
  createRecorded();
  ComRt::OPENCOM(1, 115200);
  // One byte is queued, so INCOM takes it and the three later receives find nothing and give -1.
  serial->incoming = {0x42};
  EXPECT_EQ(ComRt::INCOM(), 0x42);
  EXPECT_EQ(ComRt::INCOMFST(), -1);
  EXPECT_EQ(ComRt::INCOMDLY(1234), -1);
  EXPECT_EQ(ComRt::INCOMDLY(-5), -1);  // a negative time-out must not mean "wait for ever"
  EXPECT_THAT(serial->receiveTimeouts, ElementsAre(500, 30, 1234, 0));
}

TEST_F(ComRtSerialTest, ClearIncomPurgesThePort) {
  createRecorded();
  ComRt::OPENCOM(1, 115200);
  ComRt::CLEARINCOM();
  EXPECT_EQ(serial->calls.back(), "purge");
}

TEST_F(ComRtSerialTest, WithoutPortObjectNothingHappens) {
  // createRecorded was not called, so there is no port object. Sends, purges and closes must then
  // do nothing, and a receive must report -1 like a time-out.
  ComRt::OPENCOM(1, 115200);
  ComRt::OUTCOM(1);
  ComRt::CLEARINCOM();
  EXPECT_EQ(ComRt::INCOMFST(), -1);
  ComRt::CLOSECOM();
  ComRt::DESTROYCOM();
}

TEST_F(ComRtSerialTest, DelayGoesThroughTheClock) {
  VirtualClock clock;
  ComRt::DELAYMS(0);
  EXPECT_EQ(clock.slept, 0);
  ComRt::DELAYMS(65535);
  EXPECT_EQ(clock.slept, 65535);
}

TEST_F(ComRtSerialTest, PortNames) {
  // Numbers 1 to 10 keep their own name; anything outside that range falls back to COM1, down to
  // the smallest int32_t.
  const std::pair<int32_t, const char*> cases[] = {
      {1, "COM1"}, {2, "COM2"}, {10, "COM10"}, {0, "COM1"}, {11, "COM1"}, {-5, "COM1"},
      {INT32_MIN, "COM1"}};
  for (const auto& [n, name] : cases) EXPECT_EQ(ComRt::GETPORTNAME(n), name) << n;
}

TEST_F(ComRtSerialTest, UsbFlagsDeletesOnlyPlainComFiles) {
  // The deletion takes upper-case COM plus a number from 1 to 255, without leading zero or
  // extension. COM255 and COM256 sit on either side of the upper limit.
  for (const char* name : {"COM1", "COM7", "COM255", "COM256", "COM0", "COM07", "com3", "COM5.txt"})
    dir.write(name, "x");
  // COM9 and COM12 have names that would qualify, but one is a folder and the other a symbolic
  // link, and only regular files may go.
  ASSERT_EQ(mkdir("COM9", 0755), 0);
  dir.write("target", "keep");
  ASSERT_EQ(symlink("target", "COM12"), 0);

  ComRt::USBFLAGSLOESCHEN();

  for (const char* gone : {"COM1", "COM7", "COM255"}) EXPECT_NE(access(gone, F_OK), 0) << gone;
  for (const char* kept : {"COM256", "COM0", "COM07", "com3", "COM5.txt", "COM9", "COM12"})
    EXPECT_EQ(access(kept, F_OK), 0) << kept;
  // The file behind the link must survive with its content as well.
  EXPECT_EQ(dir.read("target"), "keep");
}

}  // namespace
}  // namespace vardo::test
