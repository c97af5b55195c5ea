// SPDX-License-Identifier: GPL-3.0-or-later
// ComRt over the USB bridge (in-process bridge driver): device choice, the link log, buffering,
// the receive time-out, failure and recovery after unplugging.
#include "link/MemoryBridge.h"
#include "link/LinkFixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <optional>

namespace vardo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the global ComRt functions against a simulated USB driver and a recorded COM port. A test
// adds devices to `bridge`, calls createRecorded() and then open(), and afterwards checks what
// reached either side. D2XXAKT tells that the bridge was chosen and D2XXRUN that it is working;
// after a failure the first stays set while the second drops, which keeps the link from changing
// over to the COM port.
class ComRtBridgeTest : public LinkTest {
 protected:
  void open() { ComRt::OPENCOM(2, 115200); }
  bool serialConnected() const {
    // Calls are recorded as text such as "connect COM2", so this looks for the prefix only.
    for (const auto& c : serial->calls)
      if (c.rfind("connect", 0) == 0) return true;
    return false;
  }
  MemoryBridge bridge;
};

struct ChoiceCase {
  std::vector<std::string> devices;
  // Index into `devices`, which equals the driver's number because the test adds them in that
  // order.
  std::optional<size_t> chosen;  // nullopt: the COM port is used
  std::string log;
};

class DeviceChoiceTest : public ComRtBridgeTest,
                         public ::testing::WithParamInterface<ChoiceCase> {};

// Choosing a bridge must leave the COM port unconnected, and finding none must produce exactly the
// close, connect and configure calls in that order.
TEST_P(DeviceChoiceTest, ChoosesByDescriptionPreference) {
  const ChoiceCase& c = GetParam();
  for (const auto& d : c.devices) bridge.addDevice(d);
  createRecorded();
  open();
  if (c.chosen) {
    EXPECT_EQ(bridge.openDevice(), static_cast<int>(*c.chosen));
    EXPECT_TRUE(ComRt::D2XXAKT && ComRt::D2XXRUN);
    EXPECT_FALSE(serialConnected());
  } else {
    EXPECT_EQ(bridge.openDevice(), -1);
    EXPECT_FALSE(ComRt::D2XXAKT || ComRt::D2XXRUN);
    EXPECT_THAT(serial->calls, ElementsAre("close", "connect COM2", "configure 115200"));
  }
  EXPECT_EQ(c.log.empty() ? "" : dir.read("SioLogW.TXT"), c.log);
}

// The description follows between slashes, which makes a trailing blank visible: "VARDO2 " is
// logged as "/VARDO2 /".
const std::string kLog = "FT_Device_String : /";

// An exact "VARDO2" ends the search, so devices behind it are not logged. The match minds case and
// blanks: "vardo2" and "VARDO2 " are logged but not chosen, and the COM port is used.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, DeviceChoiceTest,
    ::testing::Values(
        ChoiceCase{{}, std::nullopt, ""},
        ChoiceCase{{"USB <-> Serial Converter", "VARDO2"}, 1,
                   kLog + "USB <-> Serial Converter/\r\n" + kLog + "VARDO2/\r\n"},
        ChoiceCase{{"VARDO2", "USB <-> Serial Converter", "VARDO2"}, 0, kLog + "VARDO2/\r\n"},
        ChoiceCase{{"vardo2", "VARDO2 "}, std::nullopt,
                   kLog + "vardo2/\r\n" + kLog + "VARDO2 /\r\n"},
        ChoiceCase{{"FT245R USB FIFO", "NUX Vardo", "USB <-> Serial Cable"}, 2,
                   kLog + "FT245R USB FIFO/\r\n" + kLog + "NUX Vardo/\r\n" + kLog +
                       "USB <-> Serial Cable/\r\n"},
        ChoiceCase{{"FT245R USB FIFO", "NUX Vardo"}, 1,
                   kLog + "FT245R USB FIFO/\r\n" + kLog + "NUX Vardo/\r\n"},
        ChoiceCase{{"USB <-> Serial Cable", "USB <-> Serial Converter"}, 1,
                   kLog + "USB <-> Serial Cable/\r\n" + kLog + "USB <-> Serial Converter/\r\n"}));

TEST_F(ComRtBridgeTest, LogIsAppendedAtEveryEnumeration) {
  bridge.addDevice("Other");
  createRecorded();
  open();
  open();
  EXPECT_EQ(dir.read("SioLogW.TXT"), kLog + "Other/\r\n" + kLog + "Other/\r\n");
}

// A FIFO without a reader in the log's place would block a plain open for ever; a folder there
// cannot be written at all. Either way the link opens and the log is left alone.
TEST_F(ComRtBridgeTest, ALogThatIsNoFileNeitherBlocksNorStopsTheLink) {
  bridge.addDevice("VARDO2");
  createRecorded();
  // The link is opened in this same thread and nobody reads the FIFO, so a blocking open of the
  // log would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(dir.file("SioLogW.TXT").c_str(), 0600), 0);
  open();
  EXPECT_TRUE(ComRt::D2XXAKT && ComRt::D2XXRUN);
  ComRt::CLOSECOM();
  ::unlink(dir.file("SioLogW.TXT").c_str());
  ASSERT_EQ(::mkdir(dir.file("SioLogW.TXT").c_str(), 0700), 0);
  open();
  EXPECT_TRUE(ComRt::D2XXAKT && ComRt::D2XXRUN);
}

TEST_F(ComRtBridgeTest, LogGoesToTheProgramFolderWhereverTheProgramWasStarted) {
  TempDir work;
  ASSERT_EQ(chdir(work.path().c_str()), 0);
  bridge.addDevice("Other");
  createRecorded();
  open();
  EXPECT_EQ(dir.read("SioLogW.TXT"), kLog + "Other/\r\n");
  EXPECT_FALSE(std::filesystem::exists(work.file("SioLogW.TXT")));
  // The working directory belongs to the whole process, so leave `work` before it goes out of
  // scope.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

// CLOSECOM keeps a working bridge open and the next open() uses it again: two rounds give one
// driver open and no close. Only a failed bridge is really closed, as the replug test shows.
TEST_F(ComRtBridgeTest, HealthyBridgeStaysOpenForTheRun) {
  const size_t d = bridge.addDevice("VARDO2");
  createRecorded();
  open();
  ComRt::CLOSECOM();
  open();
  ComRt::CLOSECOM();
  EXPECT_EQ(bridge.opens, 1);
  EXPECT_EQ(bridge.closes, 0);
  EXPECT_EQ(bridge.openDevice(), static_cast<int>(d));
  EXPECT_THAT(bridge.openRequests, ElementsAre("VARDO2"));
  EXPECT_FALSE(serialConnected());
}

// Each OUTCOM variant must hand over its bytes in a single write, with the command byte in front
// of the 32 data bytes. Values are cut to their low byte: 0x1C1 goes out as C1.
TEST_F(ComRtBridgeTest, EverySendIsOneWrite) {
  const size_t d = bridge.addDevice("VARDO2");
  createRecorded();
  open();
  ComRt::OUTCOM(0x1C1);
  ComRt::OUTCOM4BT(1, 2, 3, 4);
  ComRt::OUTCOM8BT(1, 2, 3, 4, 5, 6, 7, 8);
  TDATARY da{};
  for (int i = 0; i < 32; ++i) da[i] = i;
  ComRt::OUTCOM32DBT(0xE7, da);
  const auto& w = bridge.device(d).writes;
  ASSERT_EQ(w.size(), 4u);
  EXPECT_THAT(w[0], ElementsAre(0xC1));
  EXPECT_THAT(w[1], ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(w[2].size(), 8u);
  ASSERT_EQ(w[3].size(), 33u);
  EXPECT_EQ(w[3][0], 0xE7);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(w[3][i + 1], i);
  EXPECT_THAT(serial->sends, IsEmpty());
}

// The first INCOM fetches all three bytes and returns one. The send drops the unread 2 and 3, so
// the next read gives the 9 that arrived afterwards and not a stale 2.
TEST_F(ComRtBridgeTest, SendDiscardsFetchedBytes) {
  const size_t d = bridge.addDevice("VARDO2");
  createRecorded();
  open();
  bridge.feed(d, {1, 2, 3});
  EXPECT_EQ(ComRt::INCOM(), 1);
  EXPECT_EQ(ComRt::RDBFCNT, 3);
  ComRt::OUTCOM(0xC1);
  bridge.feed(d, {9});
  EXPECT_EQ(ComRt::INCOM(), 9);
}

// Only the bytes already fetched are dropped: 2 is lost, while 3 still waits in the driver's queue
// and is read next.
TEST_F(ComRtBridgeTest, ClearIncomKeepsBytesQueuedInTheDevice) {
  const size_t d = bridge.addDevice("VARDO2");
  createRecorded();
  open();
  bridge.feed(d, {1, 2});
  EXPECT_EQ(ComRt::INCOM(), 1);  // fetches both
  bridge.feed(d, {3});
  ComRt::CLEARINCOM();
  EXPECT_EQ(ComRt::INCOM(), 3);
  EXPECT_EQ(ComRt::INCOMFST(), -1);
}

// Of 40000 bytes the first fetch takes 32768 and leaves 7232 in the queue. Reading on must cross
// into a second fetch without losing or repeating a byte.
TEST_F(ComRtBridgeTest, FetchTakesAtMost32768Bytes) {
  const size_t d = bridge.addDevice("VARDO2");
  createRecorded();
  open();
  std::vector<uint8_t> bytes(40000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  bridge.feed(d, bytes);
  EXPECT_EQ(ComRt::INCOM(), bytes[0]);
  EXPECT_EQ(ComRt::RDBFCNT, 32768);
  EXPECT_EQ(bridge.device(d).queue.size(), 40000u - 32768u);
  for (size_t i = 1; i < bytes.size(); ++i)
    if (ComRt::INCOMFST() != bytes[i]) FAIL() << "byte " << i;
  EXPECT_EQ(ComRt::INCOMFST(), -1);
}

// A driver that answers the queue query at once is asked twice a millisecond until the time-out
// has passed on the clock (the last query at the time-out itself).
TEST_F(ComRtBridgeTest, ReceiveTimeOutIsATimeOnTheClock) {
  bridge.addDevice("VARDO2");
  createRecorded();
  open();
  VirtualClock clock;
  // Time-out, milliseconds slept and queries. Two queries a millisecond and one at the end give
  // 2*30+1 = 61; a time-out of 0 still asks once. The 500 is INCOM's own time-out, the others go
  // through INCOMDLY.
  const std::tuple<int, int64_t, int> cases[] = {{500, 500, 1001}, {30, 30, 61}, {0, 0, 1}};
  for (const auto& [timeout, slept, polls] : cases) {
    clock.slept = 0;
    bridge.queueQueries = 0;
    EXPECT_EQ(timeout == 500 ? ComRt::INCOM() : ComRt::INCOMDLY(timeout), -1);
    EXPECT_EQ(clock.slept, slept) << timeout;
    EXPECT_EQ(bridge.queueQueries, polls) << timeout;
  }
}

// A query that itself takes time (a USB transfer) is not followed by a sleep, and the waiting
// ends at the time-out however long each query took.
TEST_F(ComRtBridgeTest, SlowQueriesDoNotStretchTheTimeOut) {
  bridge.addDevice("VARDO2");
  createRecorded();
  open();
  VirtualClock clock;
  // Each query costs 16 ms on the virtual clock, as a slow USB transfer would.
  bridge.onPoll = [&] { clock.now += 16; };
  EXPECT_EQ(ComRt::INCOMFST(), -1);
  EXPECT_EQ(clock.slept, 0);
  EXPECT_EQ(bridge.queueQueries, 2);  // at 0 (ends at 16) and at 16 (ends at 32)
  EXPECT_EQ(clock.now, 32);
}

TEST_F(ComRtBridgeTest, ByteArrivingDuringTheWaitIsHandedOut) {
  const size_t d = bridge.addDevice("VARDO2");
  createRecorded();
  open();
  VirtualClock clock;
  bridge.onPoll = [&] {
    if (bridge.queueQueries == 10) bridge.feed(d, {0x53});
  };
  EXPECT_EQ(ComRt::INCOM(), 0x53);
  // Queries 1 and 2 come before the first sleep and 9 and 10 after the fourth, so the byte is
  // returned by the very query during which it arrived.
  EXPECT_EQ(clock.slept, 4);  // two queries a millisecond
}

// A failure sticks until the link is closed and opened again. Reads then return -1 at once and
// sends are dropped, even if the device would answer again.
TEST_F(ComRtBridgeTest, FailedBridgeDropsSendsAndRecoversAfterReplug) {
  const size_t d = bridge.addDevice("VARDO2");
  createRecorded();
  VirtualClock clock;
  open();
  bridge.device(d).failing = true;
  EXPECT_EQ(ComRt::INCOM(), -1);
  EXPECT_TRUE(ComRt::D2XXAKT);
  EXPECT_FALSE(ComRt::D2XXRUN);
  EXPECT_EQ(clock.slept, 0);
  const int queries = bridge.queueQueries;
  EXPECT_EQ(ComRt::INCOM(), -1);  // at once, without asking the device
  EXPECT_EQ(bridge.queueQueries, queries);
  bridge.device(d).failing = false;
  ComRt::OUTCOM(1);
  EXPECT_THAT(bridge.device(d).writes, IsEmpty());

  ComRt::CLOSECOM();
  // Unlike a healthy bridge, a failed one is closed by CLOSECOM, so that the next open() starts
  // afresh.
  EXPECT_EQ(bridge.closes, 1);
  bridge.unplug(d);
  open();  // no device: the COM port is still not used
  EXPECT_FALSE(ComRt::D2XXRUN);
  EXPECT_FALSE(serialConnected());
  EXPECT_EQ(ComRt::INCOMFST(), -1);
  ComRt::CLOSECOM();

  bridge.plug(d);
  open();
  EXPECT_TRUE(ComRt::D2XXAKT && ComRt::D2XXRUN);
  // The attempt while the device was unplugged does not count, so this is the second successful
  // open.
  EXPECT_EQ(bridge.opens, 2);
  bridge.feed(d, {0xA4});
  EXPECT_EQ(ComRt::INCOM(), 0xA4);
}

// Bytes fetched before the unplugging are still handed out; the failure shows only when the driver
// has to be asked again.
TEST_F(ComRtBridgeTest, UnplugMidTransferThenOpenWithoutClose) {
  const size_t d = bridge.addDevice("VARDO2");
  createRecorded();
  VirtualClock clock;
  open();
  bridge.feed(d, {1, 2});
  EXPECT_EQ(ComRt::INCOM(), 1);
  bridge.unplug(d);
  EXPECT_EQ(ComRt::INCOM(), 2);  // already fetched
  EXPECT_EQ(ComRt::INCOM(), -1);
  bridge.plug(d);
  open();  // the dead handle is closed before the device is opened again
  EXPECT_TRUE(ComRt::D2XXRUN);
  EXPECT_EQ(bridge.closes, 1);
  bridge.feed(d, {7});
  EXPECT_EQ(ComRt::INCOM(), 7);
}

// Here the bridge was never chosen, so the COM port is used. That differs from a bridge that fails
// after it was chosen.
TEST_F(ComRtBridgeTest, DriverFailingEveryCallFallsBackToTheComPort) {
  bridge.addDevice("VARDO2");
  bridge.failAll = true;
  createRecorded();
  open();
  EXPECT_FALSE(ComRt::D2XXAKT);
  EXPECT_TRUE(serialConnected());
}

TEST_F(ComRtBridgeTest, CreatecomForgetsTheBridge) {
  bridge.addDevice("VARDO2");
  createRecorded();
  open();
  // Any value but 0 will do; it makes the reset of the read position visible.
  ComRt::RDPOS = 5;
  ComRt::CREATECOM();
  EXPECT_FALSE(ComRt::D2XXAKT || ComRt::D2XXRUN);
  EXPECT_EQ(ComRt::RDPOS, 0);
}

}  // namespace
}  // namespace vardo::test
