// SPDX-License-Identifier: GPL-3.0-or-later
// The DMX, tunnel and bootloader-start commands, byte for byte on a recording link.
#include "RecordingLink.h"

#include "buffer/MemRout.h"
#include "common/Choices.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace vardo::test {
namespace {

using namespace progrout;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks DMX output, the tunnel, the buffer level query and the bootloader start by the exact
// bytes they put on the recording link and by the virtual time they take. Short commands are
// compared as a byte stream, or write by write where the grouping matters. Whole frames of 512
// channels go through a replay instead: the wire's byte hook feeds it, and it keeps the channel
// values and the time at each output-on. The address mirror is shared by successive calls, so the
// bytes expected from one call depend on the calls before it.
class DmxTest : public ProtocolTest {};

TEST_F(DmxTest, AddressIsResentForAddressZeroAndAfterAJump) {
  SETDMXDATABYTE(5, 511);
  wire.clearRecord();
  // The value comes first, the channel address second. A value above 127 travels as opcode 237
  // with its low seven bits, here 200 - 128 = 72; smaller values use 236.
  SETDMXDATABYTE(200, 0);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({224, 0, 235, 0, 237, 72})));
  wire.clearRecord();
  SETDMXDATABYTE(0, 0);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({224, 0, 235, 0, 236, 0})));
  EXPECT_EQ(AKTDMXADR, 1);
}

TEST_F(DmxTest, RisingAddressesSendTheAddressOnce) {
  // No programmer answers, and the call is made for its side effect: it sets the address mirror to
  // -1, so the first data byte below has to send its address.
  TESTPROGRAMMERREADY();
  wire.clearRecord();
  SETDMXDATABYTE(1, 10);
  SETDMXDATABYTE(2, 11);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({224, 10, 235, 0, 236, 1, 236, 2})));
  EXPECT_EQ(AKTDMXADR, 12);
}

TEST_F(DmxTest, AddressAndDataTravelAsSevenBitHalves) {
  SETDMXDATABYTE(0, 300);
  SETDMXDATABYTE(0x80, 511);
  // Address 300 is 2 * 128 + 44, so 224 carries 44 and 235 carries 2; 511 is 3 * 128 + 127.
  EXPECT_THAT(sent(), ElementsAreArray(bytes({224, 44, 235, 2, 236, 0, 224, 127, 235, 3, 237, 0})));
}

TEST_F(DmxTest, OutputOnAndOff) {
  DMXONOFF(true);
  DMXONOFF(false);
  EXPECT_THAT(sent(), ElementsAre(205, 197, 196));
}

TEST_F(DmxTest, TunnelBytes) {
  SENDBYTEOVERTUNNEL(256);
  SENDBYTEOVERTUNNEL(-1);
  EXPECT_TRUE(sent().empty());
  SENDBYTEOVERTUNNEL(5);
  SENDBYTEOVERTUNNEL(200);
  SENDBYTEOVERTUNNEL(255);
  // Each tunnel byte takes two writes: 238 plus the top bit, then the low seven bits. So 200
  // becomes 239 and 72. The values 256 and -1 do not fit a byte and send nothing.
  EXPECT_THAT(wire.writes, ElementsAre(bytes({238}), bytes({5}), bytes({239}), bytes({72}), bytes({239}),
                                       bytes({127})));
}

TEST_F(DmxTest, FourTunnelBytesGoInOneWrite) {
  SEND4BYTEOVERTUNNEL(0x80, 0x7F, 0, 255);
  EXPECT_THAT(wire.writes, ElementsAre(bytes({239, 0, 238, 127, 238, 0, 239, 127})));
}

TEST_F(DmxTest, TunnelOpening) {
  OPENDMXTUNNEL();
  std::vector<uint8_t> expected{206, 239, 112, 239, 112};
  for (uint8_t b : choices::kTunnelOpenSignature) {
    expected.push_back(static_cast<uint8_t>(238 | (b >> 7)));
    expected.push_back(b & 0x7F);
  }
  // In tunnel form 239, 1 is the byte 129 and 239, 112 is the byte 240, which also stands twice
  // before the signature.
  for (int b : {239, 1, 239, 112, 239, 112, 239, 112, 239, 112}) expected.push_back(static_cast<uint8_t>(b));
  EXPECT_THAT(sent(), ElementsAreArray(expected));
}

TEST_F(DmxTest, BufferLevelInPercent) {
  // The level is answer * 100 / 127 rounded down: 64 gives 50.4 and so 50, and 1 gives 0.
  for (auto [answer, percent] : {std::pair{127, 100}, {64, 50}, {1, 0}, {0, 0}}) {
    wire.answer({answer});
    EXPECT_EQ(GETPGDMXBUFFERLEVEL(), percent) << answer;
  }
  EXPECT_LT(GETPGDMXBUFFERLEVEL(), 0);
  EXPECT_EQ(clock.now, 500);
  EXPECT_THAT(sent(), ElementsAre(199, 199, 199, 199, 199));
}

// Replays the DMX commands the way the programmer applies them and records, at each "output on",
// the channel values and the time.
struct DmxReplay {
  struct Shown {
    std::array<int, 512> channels;
    int64_t at;
    int64_t offAt = -1;
  };
  std::array<int, 512> channels{};
  std::vector<Shown> shown;
  int adr = 0, pendingCmd = -1;
  int dmxMode = 0;

  void feed(uint8_t b, int64_t now) {
    // The byte after one of the four two-byte commands is its argument and must not be read as a
    // command.
    if (pendingCmd >= 0) {
      if (pendingCmd == 224) adr = (adr & ~0x7F) | b;
      if (pendingCmd == 235) adr = (adr & 0x7F) | (b << 7);
      if (pendingCmd == 236 || pendingCmd == 237) {
        // One address serves a run of data bytes because it advances here. at() throws when a run
        // goes past channel 512.
        channels.at(adr++) = b | (pendingCmd == 237 ? 0x80 : 0);
      }
      pendingCmd = -1;
      return;
    }
    if (b == 224 || b == 235 || b == 236 || b == 237) pendingCmd = b;
    if (b == 205) ++dmxMode;
    // The channels are copied, so clearing them later does not alter a frame already shown.
    if (b == 197) shown.push_back({channels, now});
    if (b == 196 && !shown.empty()) shown.back().offAt = now;
  }
};

class BootloaderFrameTest : public DmxTest {
 protected:
  void SetUp() override {
    DmxTest::SetUp();
    wire.onByte = [this](uint8_t b, size_t) { replay.feed(b, clock.now); };
    // The non-zero fill exposes any channel the code under test forgets to clear.
    std::fill(replay.channels.begin(), replay.channels.end(), 0x33);
  }
  void expectFrame(const DmxReplay::Shown& s, int command, int gtyp) {
    const auto& sig = choices::kDmxBootFrameSignature;
    EXPECT_THAT(std::vector<int>(s.channels.begin(), s.channels.begin() + 8),
                ElementsAre(sig[0], sig[1], sig[2], sig[3], 5, command, gtyp, 0));
    EXPECT_TRUE(std::all_of(s.channels.begin() + 7, s.channels.end(), [](int v) { return v == 0; }));
  }
  void expectBlank(const DmxReplay::Shown& s) {
    EXPECT_TRUE(std::all_of(s.channels.begin(), s.channels.end(), [](int v) { return v == 0; }));
  }
  DmxReplay replay;
};

TEST_F(BootloaderFrameTest, StartShowsTheEnterFrameForFiveSecondsThenABlankFrame) {
  MemRout::GTYPNR = 0x42;
  STARTBLOVERDMX();
  ASSERT_EQ(replay.shown.size(), 2u);
  expectFrame(replay.shown[0], 10, 0x42);
  EXPECT_EQ(replay.shown[0].offAt - replay.shown[0].at, 5000);
  expectBlank(replay.shown[1]);
  EXPECT_EQ(replay.shown[1].at - replay.shown[0].offAt, 250);
  EXPECT_EQ(replay.shown[1].offAt - replay.shown[1].at, 300);
  EXPECT_EQ(clock.now, 5000 + 250 + 300 + 100);
  EXPECT_EQ(replay.dmxMode, 1);
  EXPECT_EQ(sent().front(), 205);
}

TEST_F(BootloaderFrameTest, StopShowsTheLeaveFrameAndSendsADeviceTypeOfMinusOneAs255) {
  MemRout::GTYPNR = -1;
  STOPBLOVERDMX();
  ASSERT_EQ(replay.shown.size(), 2u);
  expectFrame(replay.shown[0], 11, 255);
  EXPECT_EQ(replay.shown[0].offAt - replay.shown[0].at, 1000);
  expectBlank(replay.shown[1]);
  EXPECT_EQ(replay.shown[1].offAt - replay.shown[1].at, 500);
  EXPECT_EQ(clock.now, 1500);
}

TEST_F(BootloaderFrameTest, ClearingTheBufferSendsTheAddressOnlyAtChannelOne) {
  STOPBLOVERDMX();
  const auto all = sent();
  // Three times the address 0 (two clears and the frame), never another address.
  EXPECT_EQ(std::count(all.begin(), all.end(), 224), 3);
  // 205, 3 x (224, 0, 235, 0), 512 + 7 + 512 data bytes of two, 4 x on/off.
  EXPECT_EQ(all.size(), 1 + 3 * 4 + (512 + 7 + 512) * 2 + 4u);
}

TEST_F(DmxTest, BootloaderStartReopensTheLinkAndSendsTheStartCommand) {
  CoTypVar::AKTPORT = 3;
  AKTADR = 0x100;
  std::vector<std::pair<int, int64_t>> timed;
  wire.onByte = [this, &timed](uint8_t b, size_t) { timed.emplace_back(b, clock.now); };
  wire.answer({0x99});  // stale input, dropped after the reopen
  const int closes = wire.closes;
  BOOTLOADERSTARTEN();
  EXPECT_EQ(AKTADR, -1);
  EXPECT_GT(wire.closes, closes);
  EXPECT_EQ(wire.connects.back(), "COM3");
  EXPECT_EQ(wire.bauds.back(), 115200);
  // The reopening takes 400 ms, then the bytes follow 20 ms apart; 3000 ms of waiting after the
  // last one end at 3440.
  EXPECT_THAT(timed, ElementsAre(std::pair{192, int64_t{400}}, std::pair{192, int64_t{420}},
                                 std::pair{202, int64_t{440}}));
  EXPECT_EQ(clock.now, 3440);
  EXPECT_TRUE(wire.input.empty());
}

}  // namespace
}  // namespace vardo::test
