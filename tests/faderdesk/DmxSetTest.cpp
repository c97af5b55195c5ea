// SPDX-License-Identifier: GPL-3.0-or-later
// DMX values set from a script: they reach the programmer's DMX buffer and stay on the line until
// the caller lets go.
#include "FaderFixture.h"

#include "faderdesk/DmxSet.h"

namespace vardo::test {
namespace {

using UFaderPult::DmxSetResult;
using UFaderPult::DmxValue;

// Exercises setting DMX channels without the desk window, and the parser for channel=value texts.
// dmxSetAndHold() writes the values, runs the caller's callback while the output is on, and has
// switched the output off by the time it returns. What was written stays in the programmer's
// buffer, so channels can be checked afterwards and a later call builds on them unless told to
// clear. If the programmer is silent or in its bootloader, the callback does not run.
TEST_F(FaderTest, DmxSetHoldsTheValuesOnTheLineUntilReleased) {
  bool onWhileHeld = false;
  const auto result = UFaderPult::dmxSetAndHold({{5, 200}, {1, 7}, {2, 8}, {512, 255}, {1, 9}}, false, [&] {
    // Recorded here because the output is off again once the call returns.
    onWhileHeld = programmer.dmx().output() && programmer.dmx().dmxMode();
  });
  EXPECT_EQ(result, DmxSetResult::Done);
  EXPECT_TRUE(onWhileHeld);
  EXPECT_FALSE(programmer.dmx().output());
  EXPECT_EQ(channel(1), 9);  // the later value wins
  EXPECT_EQ(channel(2), 8);
  EXPECT_EQ(channel(5), 200);
  EXPECT_EQ(channel(512), 255);
  EXPECT_EQ(channel(3), 0);
}

TEST_F(FaderTest, DmxSetLeavesOtherChannelsAloneUnlessToldToClearThem) {
  openDesk([&](TF_FaderPult& d) {
    // Faders are upside down: position 0 stands for value 255.
    for (int k = 0; k < 24; ++k) d.setFaderPosition(k, 0);  // channels 1..24 at 255
    d.DMXSENDTIMERTIMER();
    d.BTN_EXITCLICK();
  });
  ASSERT_EQ(UFaderPult::dmxSetAndHold({{3, 1}}, false, {}), DmxSetResult::Done);
  EXPECT_EQ(channel(2), 255);
  EXPECT_EQ(channel(3), 1);
  // With clearing on, channel 2 loses the desk's 255 and channel 3 the 1 of the previous call.
  ASSERT_EQ(UFaderPult::dmxSetAndHold({{4, 2}}, true, {}), DmxSetResult::Done);
  EXPECT_EQ(channel(2), 0);
  EXPECT_EQ(channel(3), 0);
  EXPECT_EQ(channel(4), 2);
}

TEST_F(FaderTest, DmxSetWithoutAnAnsweringProgrammerHoldsNothing) {
  sim::Options silent;
  silent.identity = sim::Identity::Silent;
  sim::Options boot;
  boot.startInBootloader = true;
  const std::pair<sim::Options, DmxSetResult> cases[] = {{silent, DmxSetResult::NoProgrammer},
                                                         {boot, DmxSetResult::Bootloader}};
  // Each case gets a fresh simulator, so no output state carries over from the one before.
  for (const auto& [options, expected] : cases) {
    programmer = sim::Simulator(options);
    bool held = false;
    EXPECT_EQ(UFaderPult::dmxSetAndHold({{1, 1}}, false, [&] { held = true; }), expected);
    EXPECT_FALSE(held);
    EXPECT_FALSE(programmer.dmx().output());
  }
}

TEST(DmxSetParseTest, ChannelAndValueRanges) {
  struct Case {
    const char* text;
    bool ok;
    int32_t channel;
    int32_t value;
  };
  // Numbers are decimal even with leading zeros, so 010 is 10 and not octal 8, while 0x10 is
  // refused. In refused rows the last two columns are filler and are not compared.
  const Case cases[] = {{"1=0", true, 1, 0},      {"512=255", true, 512, 255}, {"07=010", true, 7, 10},
                        {"0=1", false, 0, 0},     {"513=1", false, 0, 0},      {"1=256", false, 0, 0},
                        {"1=-1", false, 0, 0},    {"1=", false, 0, 0},         {"=5", false, 0, 0},
                        {"15", false, 0, 0},      {"1=0x10", false, 0, 0},     {"99999999=1", false, 0, 0}};
  for (const Case& c : cases) {
    // Starts at -1, which no accepted text yields, so a field the parser failed to set would show.
    DmxValue v{-1, -1};
    std::string error;
    EXPECT_EQ(UFaderPult::parseDmxValue(c.text, v, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v.channel, c.channel) << c.text;
      EXPECT_EQ(v.value, c.value) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

}  // namespace
}  // namespace vardo::test
