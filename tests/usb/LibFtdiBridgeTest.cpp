// SPDX-License-Identifier: GPL-3.0-or-later
// The libftdi1 backend as it runs against an FTDI chip: the fake libftdi1 with its chip model
// (1 ms USB frames, 64-byte packets, release of received bytes at 62 or when the latency timer
// runs out) and the simulated programmer behind it. Device choice, line settings, the read-ahead
// behind the queue status, the receive time-outs, unplugging in the middle of a run. What counts
// frames, latency periods and time-outs runs on the model's own time (ModelTimeBridgeTest), which
// a loaded machine cannot stretch; real time is checked only with generous upper bounds.
#include "FakeFtdi.h"
#include "SimSerialPort.h"
#include "Simulator.h"
#include "link/LinkFixture.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

namespace vardo::test {
namespace {

namespace D2 = D2XXUnit;
using fakeftdi::FakeFtdi;

int64_t msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
             .count() /
         1000;
}

class LibFtdiBridgeTest : public LinkTest {
 protected:
  LibFtdiBridgeTest() {
    sim::Options o;
    o.pace = true;
    programmer = std::make_unique<sim::Simulator>(o);
  }
  void SetUp() override {
    LinkTest::SetUp();
    progrout::resetState();
    setSerialPortFactory([r = serial] { return std::make_unique<RecordingPort>(r); });
    ComRt::CREATECOM();
  }
  void TearDown() override {
    ComRt::resetState();  // closes nothing: the backend keeps its device until told
    libFtdiClose();
    LinkTest::TearDown();
  }
  static void libFtdiClose() {
    D2::CLOSE_USB_DEVICE();
    D2::resetState();
  }
  void open() { ComRt::OPENCOM(1, 115200); }

  std::unique_ptr<sim::Simulator> programmer;
  FakeFtdi fake;
};

// The chip, the programmer behind it and the program's clock on the model's time.
class ModelTimeBridgeTest : public LibFtdiBridgeTest {
 protected:
  void SetUp() override {
    LibFtdiBridgeTest::SetUp();
    fake.useModelTime();
    setClock(&modelClock);
  }
  void TearDown() override {
    LibFtdiBridgeTest::TearDown();
    setClock(nullptr);
  }
  int64_t modelMs() const { return fake.nowNs() / 1000000; }

  fakeftdi::ModelClock modelClock{fake};
};

TEST_F(LibFtdiBridgeTest, LibFtdi1ItselfIsNotLoaded) {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("libftdi1"), std::string::npos);
  EXPECT_EQ(text.find("libusb-1.0"), std::string::npos);
}

TEST_F(LibFtdiBridgeTest, ChoosesByDescriptionAndSetsTheLineOnOpen) {
  const size_t unreadable = fake.addDevice("VARDO2");
  fake.device(unreadable).stringsFail = true;
  fake.addDevice("USB <-> Serial Converter", nullptr, 0x6015);
  const size_t vardo = fake.addDevice("VARDO2", programmer.get(), 0x6001);
  open();
  ASSERT_TRUE(ComRt::D2XXAKT && ComRt::D2XXRUN);
  EXPECT_FALSE(fake.device(unreadable).open);
  const FakeFtdi::Device& d = fake.device(vardo);
  EXPECT_TRUE(d.open);
  EXPECT_EQ(fake.opens, 1);
  EXPECT_EQ(dir.read("SioLogW.TXT"),
            "FT_Device_String : /USB <-> Serial Converter/\r\nFT_Device_String : /VARDO2/\r\n");
  EXPECT_EQ(d.latencyMs, 1);
  EXPECT_EQ(d.baud, 115200);
  EXPECT_EQ(d.bits, 8);
  EXPECT_EQ(d.stopBits, 2);
  EXPECT_EQ(d.parity, 0);
  EXPECT_EQ(d.flowControl, 0);
  EXPECT_EQ(d.dtr, 1);
  EXPECT_EQ(d.rts, 1);
  EXPECT_EQ(d.purges, 1);
  EXPECT_TRUE(progrout::TESTPROGRAMMERREADY());
  EXPECT_EQ(d.readChunk, 64u);
  EXPECT_EQ(progrout::PGVERS, programmer->options().firmwareVersion);
  EXPECT_EQ(progrout::PGFILEANZ, 16);
}

TEST_F(LibFtdiBridgeTest, EnumeratingWhileOpenLeavesTheOpenDeviceAlone) {
  fake.addDevice("FT245R USB FIFO");
  const size_t vardo = fake.addDevice("VARDO2", programmer.get());
  open();
  ASSERT_TRUE(ComRt::D2XXRUN);
  ASSERT_EQ(D2::GETFTDEVICECOUNT(), D2::FT_OK);
  EXPECT_EQ(D2::FT_DEVICE_COUNT, 2u);
  ASSERT_EQ(D2::GETFTDEVICEDESCRIPTION(0), D2::FT_OK);
  EXPECT_EQ(D2::FT_DEVICE_STRING, "FT245R USB FIFO");
  EXPECT_TRUE(fake.device(vardo).open);
  EXPECT_TRUE(progrout::TESTPROGRAMMERREADY());
}

// A page load and a block read through the chip: the read-ahead hands out every answer byte
// once, in order, and the sends of one command share USB frames instead of one frame each.
TEST_F(ModelTimeBridgeTest, ProgramsAndReadsBackThroughTheChip) {
  fake.addDevice("VARDO2", programmer.get());
  CoTypVar::PROZTYP = 25;
  open();
  ASSERT_TRUE(progrout::INITPROGMODE());
  TDATARY page{};
  for (int i = 0; i < 8; ++i) page[static_cast<size_t>(i)] = 0x30 + i;
  const int64_t outBefore = fake.outTransfers;
  const int64_t framesBefore = fake.outFrames;
  ASSERT_TRUE(progrout::MOVEAVRPAGE(0x100, page));
  // 6 address bytes, the command and 8 data bytes: 15 sends in at most two frames (they may
  // straddle a frame boundary).
  EXPECT_EQ(fake.outTransfers - outBefore, 15);
  EXPECT_LE(fake.outFrames - framesBefore, 2);
  progrout::PROGAVRPAGE();
  ASSERT_EQ(progrout::READAVRBLOCK(0x100), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(progrout::RDBLK[static_cast<size_t>(i)], 0x30 + i) << i;
  for (int i = 8; i < 16; ++i) EXPECT_EQ(progrout::RDBLK[static_cast<size_t>(i)], 0xFF) << i;
  EXPECT_EQ(programmer->target().flash[0x107], 0x37);
}

// An answer costs the transfer that brings it: the queue query does not go on reading until the
// chip sends an empty packet (one more latency period per answer). A page load is two transfers:
// the empty packet of the frame that carries the request, then the answer.
TEST_F(ModelTimeBridgeTest, EachAnswerTakesNoExtraLatencyPeriod) {
  fake.addDevice("VARDO2", programmer.get());
  CoTypVar::PROZTYP = 25;
  open();
  ASSERT_TRUE(progrout::INITPROGMODE());
  TDATARY page{};
  ASSERT_TRUE(progrout::MOVEAVRPAGE(0, page));
  const int64_t before = fake.inTransfers;
  for (int32_t adr = 8; adr <= 64; adr += 8) ASSERT_TRUE(progrout::MOVEAVRPAGE(adr, page));
  // 8 loads: 16, with room for sends that straddle a frame boundary; 24 if every answer waited
  // for an empty packet.
  EXPECT_LE(fake.inTransfers - before, 20);
}

// The protocol's time-outs are times: whatever one queue query costs (a USB transfer lasting
// one latency period of the chip), a receive that gets nothing ends at its time-out, give or
// take one query. Exactly so on the model's time; on real time it takes at least the time-out,
// and a loaded machine may add any late wake-up.
struct TimeoutCase {
  int latencyMs;
  int timeoutMs;
  bool modelTime;
};

class SilentBridgeTest : public LibFtdiBridgeTest, public ::testing::WithParamInterface<TimeoutCase> {
 protected:
  void SetUp() override {
    LibFtdiBridgeTest::SetUp();
    if (GetParam().modelTime) {
      fake.useModelTime();
      setClock(&modelClock);
    }
  }
  void TearDown() override {
    LibFtdiBridgeTest::TearDown();
    setClock(nullptr);
  }
  fakeftdi::ModelClock modelClock{fake};
};

TEST_P(SilentBridgeTest, ReceiveTimeOutIsKeptWhateverAQueryCosts) {
  const auto [latency, timeout, modelTime] = GetParam();
  fake.addDevice("VARDO2");  // nothing behind the chip answers
  fake.fixedLatencyMs = latency;
  open();
  ASSERT_TRUE(ComRt::D2XXRUN);
  ComRt::INCOMDLY(0);  // the chip's first empty packet
  const int64_t queries = fake.inTransfers;
  const int64_t modelStart = fake.nowNs();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ComRt::INCOMDLY(timeout), -1);
  const int64_t took = msSince(t0);
  const int64_t modelTook = (fake.nowNs() - modelStart) / 1000000;
  // At least the time-out; on the model's time at most one query (a latency period and the frame
  // it starts in) beyond it.
  EXPECT_GE(modelTook, timeout - 1);
  if (modelTime) {
    EXPECT_LE(modelTook, timeout + latency + 1);
  }
  EXPECT_LE(took, timeout + 2000);
  // Each query waited for the chip's empty packet: one per latency period at most; a time-out of
  // 0 is one query.
  EXPECT_LE(fake.inTransfers - queries, timeout / latency + 2);
  EXPECT_GE(fake.inTransfers - queries, 1);
  if (timeout == 0) {
    EXPECT_EQ(fake.inTransfers - queries, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Latencies, SilentBridgeTest,
                         ::testing::Values(TimeoutCase{1, 0, true}, TimeoutCase{1, 30, true}, TimeoutCase{1, 100, true},
                                           TimeoutCase{16, 30, true}, TimeoutCase{1, 0, false},
                                           TimeoutCase{1, 30, false}, TimeoutCase{16, 30, false}));

// Shortest of a few runs of a silent programmer's connection check, in ms of the program's clock.
int64_t silentCheckMs() {
  int64_t best = INT64_MAX;
  for (int run = 0; run < 3; ++run) {
    ComRt::CREATECOM();
    ComRt::OPENCOM(1, 115200);
    const int64_t t0 = clock().nowMs();
    EXPECT_FALSE(progrout::TESTPROGRAMMERREADY());
    best = std::min(best, clock().nowMs() - t0);
    ComRt::CLOSECOM();
  }
  return best;
}

// 4 identification attempts of 10 + 10 + 30 ms and the 30 ms bootloader probe, on a serial port
// and over the chip: the five time-outs may each run one 1 ms query longer.
TEST_F(ModelTimeBridgeTest, SilentProgrammerIsGivenUpAfterTheSerialPortsTime) {
  sim::Options o;
  o.identity = sim::Identity::Silent;
  sim::Simulator silent(o);
  sim::installSimSerialPort(silent);
  const auto t0 = std::chrono::steady_clock::now();
  const int64_t serialMs = silentCheckMs();
  fake.addDevice("VARDO2");
  const int64_t queries = fake.inTransfers;
  const int64_t bridgeMs = silentCheckMs();
  EXPECT_TRUE(ComRt::D2XXAKT);
  EXPECT_GE(serialMs, 229);
  EXPECT_GE(bridgeMs, 229);
  // 5 frames.
  EXPECT_LE(bridgeMs, serialMs + 5);
  // At most one query per millisecond of the five 30 ms time-outs.
  EXPECT_LE(fake.inTransfers - queries, 3 * 5 * 32);
  EXPECT_LT(msSince(t0), 20000);
}

TEST_F(ModelTimeBridgeTest, UnplugMidRunFailsCleanlyAndTheNextCommandFindsTheBridgeAgain) {
  const size_t vardo = fake.addDevice("VARDO2", programmer.get());
  CoTypVar::PROZTYP = 25;
  open();
  ASSERT_TRUE(progrout::INITPROGMODE());
  fake.device(vardo).unplugAfterBytes = fake.device(vardo).receivedBytes + 40;
  TDATARY page{};
  const int64_t t0 = modelMs();
  bool allLoaded = true;
  for (int32_t adr = 0; adr < 256 && allLoaded; adr += 8) allLoaded = progrout::MOVEAVRPAGE(adr, page);
  EXPECT_FALSE(allLoaded);
  EXPECT_LT(modelMs() - t0, 600);  // at most one answer's time-out
  EXPECT_FALSE(fake.device(vardo).plugged);
  EXPECT_TRUE(ComRt::D2XXAKT);
  EXPECT_FALSE(ComRt::D2XXRUN);
  ComRt::CLOSECOM();
  EXPECT_EQ(D2::FT_HANDLE, 0u);

  // Still gone: the next command finds no bridge and does not fall back to the COM port.
  open();
  EXPECT_FALSE(ComRt::D2XXRUN);
  EXPECT_TRUE(serial->calls.empty());
  EXPECT_FALSE(progrout::TESTPROGRAMMERREADY());
  ComRt::CLOSECOM();

  fake.device(vardo).unplugAfterBytes = -1;
  fake.plug(vardo);
  open();
  ASSERT_TRUE(ComRt::D2XXRUN);
  EXPECT_EQ(fake.opens, 2);
  EXPECT_EQ(fake.device(vardo).latencyMs, 1);  // set again on the fresh chip
  EXPECT_TRUE(progrout::INITPROGMODE());
}

}  // namespace
}  // namespace vardo::test
