// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestHelpers.h"
#include "StateStore.h"
#include "common/Choices.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

namespace vardo::sim::test {
namespace {

// Tests the DMX side of the simulator: channel writes, the output switch, the tunnel that carries
// bytes over the DMX line, and fixtures that take new firmware through it. The small tests send
// single commands. The fixture tests use Pc, which keeps its own clock and plays a whole run: a
// boot frame, the tunnel opening, version check, erase, pages, start and a stop frame. The
// fixtures react to elapsed time as well as to bytes, so the waits are part of the protocol. In
// the case struct, address is the channel checked and nextAddress is where the following write
// would go.
struct DmxCase {
  const char* name;
  Bytes send;
  int address;
  uint8_t value;
  int nextAddress;
};

class DmxWriteTest : public ::testing::TestWithParam<DmxCase> {};

TEST_P(DmxWriteTest, StoresTheChannelAndAdvances) {
  Simulator sim;
  sim.exchange(GetParam().send);
  EXPECT_EQ(sim.dmx().channels()[size_t(GetParam().address)], GetParam().value);
  EXPECT_EQ(sim.dmx().address(), GetParam().nextAddress);
}

// 224 carries the low 7 bits of the address and 235 the upper ones: 44 + 2 * 128 = 300. 237
// instead of 236 adds 128 to the value, so 72 is stored as 200. After the last channel, 511, the
// address stands at 512 and does not wrap to 0.
INSTANTIATE_TEST_SUITE_P(
    Sim, DmxWriteTest,
    ::testing::Values(DmxCase{"HighBitFromTheCommand", {224, 0, 235, 0, 237, 72}, 0, 200, 1},
                      DmxCase{"FourteenBitAddress", {224, 44, 235, 2, 236, 0x55}, 300, 0x55, 301},
                      DmxCase{"RisingChannelsSendTheAddressOnce", {224, 10, 235, 0, 236, 1, 236, 2}, 11, 2, 12},
                      DmxCase{"LastChannel", {224, 127, 235, 3, 237, 127}, 511, 255, 512}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DmxTest, OutputFollowsOnAndOff) {
  Simulator sim;
  sim.exchange({0xCD, 0xC5});
  EXPECT_TRUE(sim.dmx().output());
  EXPECT_TRUE(sim.dmx().dmxMode());
  sim.exchange({0xC4});
  EXPECT_FALSE(sim.dmx().output());
}

TEST(DmxTest, TunnelBufferLevelDrainsAtDmxPaceAndOverflowLosesBytes) {
  DmxLine line;
  line.openTunnel();
  // The buffer holds 256 bytes, so 44 of the 300 are lost. The level is scaled to 0..127, where
  // 127 means full.
  for (int i = 0; i < 300; ++i) line.tunnelByte(0x40, 0);
  EXPECT_EQ(line.tunnelLevel(0), 127);
  EXPECT_EQ(line.tunnelOverflows(), 44);
  // The line takes 4 bytes per millisecond, so 32 ms remove 128 and leave a level of 63.
  EXPECT_EQ(line.tunnelLevel(32 * kMs), 0 + (256 - 128) * 127 / 256);  // 128 bytes went out
  EXPECT_EQ(line.tunnelLevel(64 * kMs), 0);
  EXPECT_EQ(line.tunnelBytesSent(), 256);
}

TEST(DmxTest, TunnelBytesCountOnlyAfterTheTunnelOpens) {
  Simulator sim;
  sim.exchange(tunnel(1) + tunnel(2));
  // Tunnel bytes sent before 0xCE are dropped, so the level is still 0.
  EXPECT_EQ(sim.exchange({0xC7}), Bytes{0});
  Bytes many{0xCE};
  for (int i = 0; i < 100; ++i) many = many + tunnel(uint8_t(i));
  const Bytes level = sim.exchange(many + Bytes{0xC7});
  ASSERT_EQ(level.size(), 1u);
  EXPECT_GT(level[0], 0);  // 100 bytes less what the line took meanwhile
  // The sync pattern closes the tunnel; Pc::program relies on this before its stop frame.
  sim.exchange(syncPattern());
  EXPECT_FALSE(sim.dmx().tunnelOpen());
}

TEST(DmxTest, PollingTheLevelLetsTheProgrammerDrainWithoutTheCallerWaiting) {
  Simulator sim;
  Bytes fill{0xCE};
  for (int i = 0; i < 200; ++i) fill = fill + tunnel(0x11);
  sim.exchange(fill);
  // The bound makes the test fail instead of hanging if the level never falls to 0.
  int polls = 0;
  while (sim.exchange({0xC7}) != Bytes{0}) ASSERT_LT(++polls, 2000);
  EXPECT_GT(polls, 0);
}

// Drives the simulator as the program's DMX programming run does, on its own time line.
class Pc {
 public:
  explicit Pc(Simulator& sim) : sim_(sim) {}
  void send(const Bytes& b) { sim_.write(b.data(), b.size(), t_); }
  // Time has to be pushed on even when no bytes are sent, or the line would not drain and the
  // fixtures would not see the pause.
  void wait(int ms) { t_ += ms * kMs; sim_.advanceTo(t_); }
  // Returns the fill level in percent, rounded down, and moves the clock on 1 ms at a time until
  // the answer is there. It takes the first byte it reads as the level, so no other answer may be
  // waiting.
  int level() {
    send({0xC7});
    for (;;) {
      const int b = sim_.read(t_);
      if (b >= 0) return b * 100 / 127;
      wait(1);
    }
  }
  // Sends one boot frame: all 512 channels are cleared, then the signature, a 5, the command and
  // the device type go into channels 0 to 6. Command 10 calls fixtures of that type into their
  // bootloader and 11 sends them back to the application. Output is switched on only after the
  // channels are complete, so no half-written frame goes out.
  void frame(uint8_t command, uint8_t deviceType) {
    send({0xCD});
    for (int a = 0; a < 512; ++a) send(dmxWrite(a, 0));
    const auto& s = choices::kDmxBootFrameSignature;
    const Bytes values{s[0], s[1], s[2], s[3], 5, command, deviceType};
    for (size_t i = 0; i < values.size(); ++i) send(dmxWrite(int(i), values[i]));
    send({0xC5});
    wait(command == 10 ? 5000 : 1000);
    send({0xC4});
  }
  // Opens the tunnel in the programmer and then sends the signature through it; fixtures ignore
  // tunnel commands that come without it.
  void open() {
    send({0xCE});
    const auto& s = choices::kTunnelOpenSignature;
    for (uint8_t b : Bytes{240, 240, s[0], s[1], s[2], 129, 240, 240, 240, 240}) send(tunnel(b));
  }
  // Plays a complete programming run. The version word goes out low byte first and 249 has the
  // fixture compare it: an equal version is refused, and 0xFFFF forces the update. After that 247
  // erases, 248 writes a page and 246 starts the application. pageBytes must match the fixture's
  // page size, or the image ends up corrupted.
  void program(const Bytes& image, int pageBytes, uint16_t versionWord, uint8_t deviceType) {
    frame(10, deviceType);
    open();
    send(tunnel(245));
    send(tunnelWord(uint8_t(versionWord), uint8_t(versionWord >> 8)) + tunnelWord(0, 0) + tunnel(249));
    send(tunnel(247));
    wait(5000);
    send(tunnel(245));
    size_t at = 0;
    // The comparison includes equality, so an image that fills its last page exactly is followed
    // by one more page of 0xFF. 1000 bytes in 64-byte pages take 16 pages.
    while (at <= image.size()) {
      for (int i = 1; i <= pageBytes / 2; ++i) {
        auto byteAt = [&](size_t a) { return a < image.size() ? image[a] : uint8_t(0xFF); };
        send(tunnelWord(byteAt(at), byteAt(at + 1)));
        at += 2;
        if (i % 8 == 0) {
          // Every 8 words the buffer is given time to fall to 30 percent, at most 30 waits of 5
          // ms, so that it does not overflow and lose bytes.
          for (int re = 0; level() > 30 && re < 30; ++re) wait(5);
        }
      }
      // The words of the page have to leave the buffer before the write command. The pauses around
      // 248 let the last bytes arrive and the page be written before new words follow.
      while (level() >= 3) {
      }
      wait(50);
      send(tunnel(248));
      wait(50);
    }
    wait(2000);
    send(tunnel(246));
    wait(10);
    // Closes the tunnel, so that the stop frame goes out as ordinary DMX channels.
    send(repeat(0xC0, 4) + syncPattern() + repeat(0xC0, 5));
    frame(11, deviceType);
  }

 private:
  Simulator& sim_;
  int64_t t_ = 0;
};

// The pattern repeats only after 256 bytes, so neighbouring pages differ and a misplaced page is
// noticed. n must be at least 1 because the first byte is overwritten.
Bytes firmware(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 13 + seed);
  b[0] = 0x0C;  // a programmed reset vector
  return b;
}

Options twoFixtures() {
  Options o;
  // Each entry is device type, processor and version. Only the type differs, so the second fixture
  // shows whether a frame for type 7 is wrongly obeyed by others.
  o.fixtures = {{7, 20, 3}, {8, 20, 3}};  // ATMEGA 8: 8 KiB, 64-byte pages
  return o;
}

TEST(FixtureTest, FixturesOfTheFramesDeviceTypeEndUpWithTheFirmware) {
  Simulator sim(twoFixtures());
  const Bytes fw = firmware(1000, 1);
  const Bytes before = sim.fixtures()[1].flash;
  Pc(sim).program(fw, 64, 4, 7);
  const Fixture& f = sim.fixtures()[0];
  EXPECT_EQ(Bytes(f.flash.begin(), f.flash.begin() + 1000), fw);
  EXPECT_EQ(f.flash[1000], 0xFF);
  EXPECT_EQ(f.version(), 4);
  EXPECT_EQ(f.updates(), 1);
  EXPECT_FALSE(f.inBootloader());
  EXPECT_EQ(sim.fixtures()[1].flash, before);
  EXPECT_EQ(sim.fixtures()[1].version(), 3);
  EXPECT_EQ(sim.dmx().tunnelOverflows(), 0);
}

TEST(FixtureTest, SameVersionIsRefusedUnlessForced) {
  Simulator sim(twoFixtures());
  Pc pc(sim);
  const Bytes before = sim.fixtures()[0].flash;
  // The fixtures start with version 3, so sending 3 is the refused case.
  pc.program(firmware(500, 2), 64, 3, 7);
  EXPECT_TRUE(sim.fixtures()[0].flash == before);
  EXPECT_EQ(sim.fixtures()[0].updates(), 0);

  // Forced: the version comes from the image's information block (version 7 block, major 9).
  Bytes fw = firmware(500, 2);
  const Bytes block{0, 0, 1, 1, 2, 0, 0, 7, 0xA5, 0x55, 0x07, 9, 20, 0xE1, 0xD9, 0xFF, 'L', 0};
  std::copy(block.begin(), block.end(), fw.begin() + 100);
  pc.program(fw, 64, 0xFFFF, 7);
  EXPECT_EQ(Bytes(sim.fixtures()[0].flash.begin(), sim.fixtures()[0].flash.begin() + 500), fw);
  EXPECT_EQ(sim.fixtures()[0].version(), 9);
}

TEST(FixtureTest, AWrongPageSizeCorruptsTheFirmware) {
  Simulator sim(twoFixtures());
  const Bytes fw = firmware(1000, 3);
  Pc(sim).program(fw, 128, 5, 7);  // fixture pages are 64 bytes
  EXPECT_NE(Bytes(sim.fixtures()[0].flash.begin(), sim.fixtures()[0].flash.begin() + 1000), fw);
}

// A programming that stops after the erase (cancelled, or the stream broke off) leaves the
// fixture in its bootloader: the stop frame does not start a half-written application, and the
// state file keeps it so. A complete programming afterwards brings the fixture back.
TEST(FixtureTest, AnUnfinishedProgrammingKeepsTheBootloaderRunning) {
  vardo::test::TempDir dir;
  {
    Simulator sim(twoFixtures());
    Pc pc(sim);
    pc.frame(10, 7);
    pc.open();
    pc.send(tunnel(245) + tunnelWord(5, 0) + tunnelWord(0, 0) + tunnel(249) + tunnel(247));
    pc.wait(5000);
    pc.send(tunnel(245));
    // 32 words are exactly one 64-byte page; the run then ends without the start command 246.
    for (int i = 0; i < 32; ++i) pc.send(tunnelWord(0x0C, uint8_t(i)));
    pc.wait(100);
    pc.send(tunnel(248));
    pc.wait(100);
    pc.frame(11, 7);
    EXPECT_TRUE(sim.fixtures()[0].inBootloader());
    EXPECT_EQ(sim.fixtures()[0].version(), 3);
    EXPECT_EQ(sim.fixtures()[0].updates(), 0);
    EXPECT_FALSE(sim.fixtures()[1].inBootloader());
    std::string error;
    ASSERT_TRUE(saveState(sim, dir.path(), error)) << error;
  }
  // Built without fixtures, so the two checked below can only come from the saved state.
  Simulator sim(Options{});
  std::string error;
  ASSERT_TRUE(loadState(sim, dir.path(), false, error)) << error;
  ASSERT_EQ(sim.fixtures().size(), 2u);
  EXPECT_TRUE(sim.fixtures()[0].inBootloader());
  Pc pc(sim);
  pc.frame(11, 7);
  EXPECT_TRUE(sim.fixtures()[0].inBootloader());
  const Bytes fw = firmware(300, 4);
  pc.program(fw, 64, 6, 7);
  EXPECT_FALSE(sim.fixtures()[0].inBootloader());
  EXPECT_EQ(sim.fixtures()[0].version(), 6);
  EXPECT_EQ(Bytes(sim.fixtures()[0].flash.begin(), sim.fixtures()[0].flash.begin() + 300), fw);
}

TEST(FixtureTest, AShortFrameIsNotSeenAndTunnelBytesBeforeTheOpeningAreIgnored) {
  Simulator sim(twoFixtures());
  const Bytes before = sim.fixtures()[0].flash;
  Pc pc(sim);
  const auto& s = choices::kDmxBootFrameSignature;
  const Bytes values{s[0], s[1], s[2], s[3], 5, 10, 7};
  for (size_t i = 0; i < values.size(); ++i) pc.send(dmxWrite(int(i), values[i]));
  pc.send({0xC5});
  pc.wait(10);
  pc.send({0xC4});
  EXPECT_FALSE(sim.fixtures()[0].inBootloader());

  // The channels still hold the boot frame, so switching the output on again repeats it. 10 ms
  // were too short to be seen; 100 ms are enough.
  pc.send({0xC5});
  pc.wait(100);
  pc.send({0xC4});
  EXPECT_TRUE(sim.fixtures()[0].inBootloader());
  pc.send(Bytes{0xCE} + tunnel(247));
  pc.wait(100);
  EXPECT_FALSE(sim.fixtures()[0].listening());
  EXPECT_EQ(sim.fixtures()[0].flash, before);  // no erase happened
}

}  // namespace
}  // namespace vardo::sim::test
