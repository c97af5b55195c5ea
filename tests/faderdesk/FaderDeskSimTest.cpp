// SPDX-License-Identifier: GPL-3.0-or-later
// The desk end to end: the menu command opens it against the in-process programmer, the send
// timer puts the image into the programmer's DMX buffer, and closing keeps the image.
#include "FaderFixture.h"

#include "settings/CoVarStd.h"

#include <vector>

namespace vardo::test {
namespace {

// A full refresh: one address (224, 0, 235, 0), then 511 values of two bytes each.
constexpr int64_t kFullRefreshBytes = 4 + 511 * 2;

// Follows the bytes that reach the programmer tick by tick. After the full refresh, two ticks
// without changes send nothing, one changed channel costs 4 address bytes and 2 for the value, and
// two neighbouring channels share an address: 4 + 2 * 2 = 8.
TEST_F(FaderTest, OpeningSendsEveryChannelOnceThenOnlyChanges) {
  const auto image = patternImage();
  dir.write(TF_FaderPult::kStdImage, UFaderPult::encodeDmxImage(image));
  std::vector<int64_t> ticks;
  openDesk([&](TF_FaderPult& d) {
    EXPECT_TRUE(programmer.dmx().dmxMode());
    EXPECT_TRUE(programmer.dmx().output());
    // Faders run upside down, so a position is 255 minus the channel value, here and in the tests
    // below.
    EXPECT_EQ(d.SbDmx[0], 255 - image[0]);
    ticks.push_back(sendTick());
    // Channels count from 1 and the image from 0. Channel 512 lies outside the refresh and stays
    // 0.
    for (int ch = 1; ch <= 511; ++ch) ASSERT_EQ(channel(ch), image[size_t(ch - 1)]) << ch;
    EXPECT_EQ(channel(512), 0);
    ticks.push_back(sendTick());
    ticks.push_back(sendTick());
    d.setFaderPosition(4, 255 - 77);  // fader 5: channel 5
    ticks.push_back(sendTick());
    EXPECT_EQ(channel(5), 77);
    EXPECT_EQ(d.L_DmxVal[4], "77");
    // Both moves come before one tick; with a tick between them they would cost 6 bytes each.
    d.setFaderPosition(9, 255 - 1);  // channels 10 and 11 together: one address
    d.setFaderPosition(10, 255 - 2);
    ticks.push_back(sendTick());
    d.BTN_EXITCLICK();
  });
  EXPECT_EQ(ticks, (std::vector<int64_t>{kFullRefreshBytes, 0, 0, 6, 8}));
  EXPECT_EQ(desk->TIMERCNT, 5);
}

TEST_F(FaderTest, TheLastValueSentIsShown) {
  openDesk([&](TF_FaderPult& d) {
    sendTick();
    d.setFaderPosition(2, 255 - 7);
    sendTick();
    // The value is padded to six columns, so Adr stays in place whether it has one digit or three.
    // The address counts from 1: fader index 2 is channel 3.
    EXPECT_EQ(d.LDA, "Dat : 7     Adr 3");
    d.setFaderPosition(2, 255 - 200);
    sendTick();
    EXPECT_EQ(d.LDA, "Dat : 200   Adr 3");
    d.BTN_EXITCLICK();
  });
}

TEST_F(FaderTest, ChangingTheBankMovesTheFadersAndResendsEveryChannel) {
  const auto image = patternImage();
  dir.write(TF_FaderPult::kStdImage, UFaderPult::encodeDmxImage(image));
  openDesk([&](TF_FaderPult& d) {
    sendTick();
    // The control counts channels from 1, DMXSTART from 0: 25 becomes 24, and the 24 faders then
    // cover channels 25 to 48, image entries 24 to 47.
    d.SE_DmxSA.set(25);
    EXPECT_EQ(sendTick(), kFullRefreshBytes);
    EXPECT_EQ(CoTypVar::DMXSTART, 24);
    EXPECT_EQ(d.L_DmxAdr.front(), "25");
    EXPECT_EQ(d.L_DmxAdr.back(), "48");
    EXPECT_EQ(d.L_DmxVal.front(), std::to_string(image[24]));
    EXPECT_EQ(d.SbDmx.back(), 255 - image[47]);
    // The faders of the old bank no longer write: moving fader 1 now sets channel 25.
    d.setFaderPosition(0, 255 - 99);
    EXPECT_EQ(sendTick(), 6);
    EXPECT_EQ(channel(25), 99);
    // Channel 1 keeps its value from the image, although fader 1 has just been moved.
    EXPECT_EQ(channel(1), image[0]);
    d.BTN_EXITCLICK();
  });
  EXPECT_EQ(CoTypVar::DMXSTART, 24);
}

TEST_F(FaderTest, BlackoutDarkensTheChannelOnTheLineAndRestoresIt) {
  // Set before opening, because the desk takes its blackout channel from here when it is shown.
  CoTypVar::BLACKOUTADR = 6;
  openDesk([&](TF_FaderPult& d) {
    EXPECT_EQ(d.SE_DmxBlOut.Value, 6);
    d.setFaderPosition(5, 255 - 200);
    sendTick();
    EXPECT_EQ(channel(6), 200);
    d.setBlackout(true);
    sendTick();
    EXPECT_EQ(channel(6), 0);
    // The fader is not touched again, so the 200 must come back from what the desk kept.
    d.setBlackout(false);
    sendTick();
    EXPECT_EQ(channel(6), 200);
    d.BTN_EXITCLICK();
  });
  EXPECT_EQ(CoTypVar::BLACKOUTADR, 6);
}

TEST_F(FaderTest, TheFadeRampsUpIn2TTicksAndDownInTheNext2T) {
  openDesk([&](TF_FaderPult& d) {
    d.SE_DmxToggleTime.set(10);
    d.SE_DmxAdr1.set(7);
    sendTick();
    d.setFaden(true);
    EXPECT_DOUBLE_EQ(UFaderPult::INCFD, 12.75);
    std::vector<int> seen;
    // 41 ticks cover the starting 0, 19 rising values, 255, 19 falling values and the final 0.
    for (int tick = 0; tick < 41; ++tick) {
      sendTick();
      seen.push_back(channel(7));
    }
    // Each tick sends the value of the step before it: 13, 26, ... 247, then 255 after 20 steps.
    std::vector<int> expected{0};
    for (int k = 1; k <= 19; ++k) expected.push_back(13 * k);
    expected.push_back(255);
    for (int k = 1; k <= 19; ++k) expected.push_back(255 - 13 * k);
    expected.push_back(0);
    EXPECT_EQ(seen, expected);
    d.setFaden(false);
    d.BTN_EXITCLICK();
  });
}

TEST_F(FaderTest, TogglesReachTheLineThroughTheSendTimer) {
  DeskTimers timers(*desk, clock);
  desk->SE_DmxAdr1.set(2);
  timers.run(1000);
  openDesk([&](TF_FaderPult& d) {
    timers.sync();
    d.BTNFADERTOGGLE1CLICK();
    std::vector<std::pair<int64_t, int>> changes;
    int last = channel(2);
    timers.run(4000, [&](int timer) {
      // Looks at the channel on ticks of timer 0 and notes a time only when the value differs from
      // the last one noted.
      if (timer == 0 && channel(2) != last) {
        last = channel(2);
        changes.emplace_back(clock.now, last);
      }
    });
    // Must stop here on a wrong count: with no changes at all the loop below would check nothing
    // and pass.
    ASSERT_EQ(changes.size(), 4u);
    for (size_t i = 1; i < changes.size(); ++i) {
      EXPECT_EQ(changes[i].first - changes[i - 1].first, 1000);
      // The toggle swaps a value for its complement, so 0 and 255 take turns.
      EXPECT_EQ(changes[i].second, 255 - changes[i - 1].second);
    }
    d.BTN_EXITCLICK();
  });
}

// Leaving has three effects checked here: the output goes off, the four control values move into
// the CoTypVar globals, and the image is written to the standard file. The globals are compared
// after openDesk() has returned.
TEST_F(FaderTest, LeavingSwitchesTheOutputOffKeepsTheImageAndTheSettings) {
  openDesk([&](TF_FaderPult& d) {
    sendTick();
    d.setFaderPosition(0, 255 - 123);
    d.SE_DmxBlOut.set(40);
    d.SE_DmxAdr1.set(41);
    d.SE_DmxAdr2.set(42);
    d.SE_DmxToggleTime.set(33);
    sendTick();
    d.BTN_EXITCLICK();
    EXPECT_FALSE(d.visible);
    EXPECT_FALSE(programmer.dmx().output());
    // A tick that was already queued sends nothing.
    EXPECT_EQ(sendTick(), 0);
  });
  EXPECT_FALSE(desk->DmxSendTimer.Enabled);
  EXPECT_EQ(CoTypVar::BLACKOUTADR, 40);
  EXPECT_EQ(CoTypVar::TOGGLEADR1, 41);
  EXPECT_EQ(CoTypVar::TOGGLEADR2, 42);
  EXPECT_EQ(CoTypVar::TOGGLETIME, 33);
  UFaderPult::TDMXARY stored{};
  ASSERT_EQ(UFaderPult::readDmxImage(dir.file(TF_FaderPult::kStdImage), stored),
            UFaderPult::DmxImageRead::Loaded);
  // The file holds the channel value 123, not the fader position 132.
  EXPECT_EQ(stored[0], 123);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FaderTest, ClosingTheWindowAnotherWayRunsTheSameSteps) {
  openDesk([&](TF_FaderPult& d) {
    sendTick();
    d.setFaderPosition(3, 255 - 45);
    sendTick();
    d.SE_DmxToggleTime.set(21);
    // The window's own close control: the view's dialog ends without Btn_Exit.
  });
  EXPECT_FALSE(desk->isOpen());
  EXPECT_FALSE(desk->DmxSendTimer.Enabled);
  EXPECT_FALSE(programmer.dmx().output());
  EXPECT_EQ(CoTypVar::TOGGLETIME, 21);
  // Counts bytes around a timer call made after closing; an equal count means that the late tick
  // sent nothing.
  const int64_t before = bytesIn();
  desk->DMXSENDTIMERTIMER();
  EXPECT_EQ(bytesIn(), before);
  UFaderPult::TDMXARY stored{};
  ASSERT_EQ(UFaderPult::readDmxImage(dir.file(TF_FaderPult::kStdImage), stored),
            UFaderPult::DmxImageRead::Loaded);
  EXPECT_EQ(stored[3], 45);
}

TEST_F(FaderTest, TheNextOpeningRestoresTheImageAndSendsItWhole) {
  openDesk([&](TF_FaderPult& d) {
    sendTick();
    d.setFaderPosition(7, 255 - 88);
    sendTick();
    d.BTN_EXITCLICK();
  });
  desk->DMXARY.fill(0);  // the file, not memory, carries the image to the next opening
  // A new simulator starts without the earlier values, so channel 8 can only get its 88 over the
  // line.
  programmer = sim::Simulator();
  openDesk([&](TF_FaderPult& d) {
    EXPECT_EQ(d.DMXARY[7], 88);
    EXPECT_EQ(sendTick(), kFullRefreshBytes);
    EXPECT_EQ(channel(8), 88);
    d.BTN_EXITCLICK();
  });
}

// The blackout is on when the desk closes, yet the next opening must send the 150 set before it
// and not the 0 last on the line. That requires the stored image to hold the value from before the
// blackout. OLDBLACKOUT is -1 while no blackout is in force.
TEST_F(FaderTest, ABlackoutLeftOnIsReleasedAtTheNextOpening) {
  CoTypVar::BLACKOUTADR = 3;
  openDesk([&](TF_FaderPult& d) {
    d.setFaderPosition(2, 255 - 150);
    sendTick();
    d.setBlackout(true);
    sendTick();
    d.BTN_EXITCLICK();
  });
  openDesk([&](TF_FaderPult& d) {
    EXPECT_FALSE(d.TB_Blackout);
    EXPECT_EQ(d.OLDBLACKOUT, -1);
    sendTick();
    EXPECT_EQ(channel(3), 150);
    d.BTN_EXITCLICK();
  });
}

TEST_F(FaderTest, ALoadedQuickImageIsSentWhole) {
  auto image = patternImage();
  dir.write(TF_FaderPult::quickImageName(2), UFaderPult::encodeDmxImage(image));
  openDesk([&](TF_FaderPult& d) {
    sendTick();
    // A load resends all channels instead of comparing old with new, so the byte count is that of
    // a first tick.
    d.BTNQCKLOAD2CLICK();
    EXPECT_EQ(sendTick(), kFullRefreshBytes);
    EXPECT_EQ(channel(511), image[510]);
    d.BTNQCKLOAD3CLICK();  // missing: same image, sent again
    EXPECT_EQ(sendTick(), kFullRefreshBytes);
    d.BTN_EXITCLICK();
  });
}

TEST_F(FaderTest, AProgrammerThatDoesNotAnswerGetsTheConnectionMessage) {
  struct Case {
    const char* what;
    sim::Options options;
  };
  sim::Options silent;
  silent.identity = sim::Identity::Silent;
  sim::Options mute;
  mute.faults.silentAfter = 0;
  for (const Case& c : {Case{"silent identity", silent}, Case{"no answers at all", mute}}) {
    SCOPED_TRACE(c.what);
    programmer = sim::Simulator(c.options);
    // The recorded messages and windows outlive a case, so they are cleared for the single message
    // below to belong to this one.
    ui.messages.clear();
    ui.shownWindows.clear();
    const int64_t start = clock.now;
    openDesk([](TF_FaderPult&) {});
    // The time is virtual; the limit makes sure that the attempt to connect gives up by itself.
    EXPECT_LT(clock.now - start, 60000);
    // No window recorded means that the desk was not shown at all, not that it was opened and
    // closed again.
    EXPECT_TRUE(ui.shownWindows.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(ui.messages[0].text, "Keine Verbindung zum Vardo --> COM-Port pruefen");
    EXPECT_FALSE(programmer.dmx().output());
    EXPECT_FALSE(ui.busy);
  }
  // The count runs on over both cases: each failed opening still refreshes once.
  EXPECT_EQ(refreshes, 2);

  // The message follows the language.
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  ui.messages.clear();
  // The programmer is still the mute one of the last case, so this opening fails in the same way.
  openDesk([](TF_FaderPult&) {});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "No connection to the Vardo --> check the COM port");
}

TEST_F(FaderTest, AProgrammerThatFallsSilentDoesNotHoldTheDesk) {
  openDesk([&](TF_FaderPult& d) {
    const int64_t start = clock.now;
    for (int i = 0; i < 50; ++i) {
      // Another fader moves before each tick, and the positions run from 0 to 245, inside the
      // fader's range.
      d.setFaderPosition(i % 24, i * 5);
      d.DMXSENDTIMERTIMER();
    }
    EXPECT_EQ(clock.now, start);  // sending never waits for an answer
    d.BTN_EXITCLICK();
  });
}

}  // namespace
}  // namespace vardo::test

namespace vardo::test {
namespace {

// T = 51 gives 255 / 102 = 2.5 per tick, so each step lands exactly on a half: 2.5 becomes 2, 2 +
// 2.5 = 4.5 becomes 4, and 6.5 becomes 6. Rounding halves up would give 3, 6 and 9 instead.
TEST_F(FaderTest, FadeStepsRoundHalvesToTheEvenInteger) {
  openDesk([&](TF_FaderPult& d) {
    d.SE_DmxToggleTime.set(51);  // 2.5 per tick
    d.setFaden(true);
    std::vector<int32_t> values;
    for (int i = 0; i < 3; ++i) {
      d.DMXSENDTIMERTIMER();
      // Reads the value computed in this tick; the line itself lags one step behind.
      values.push_back(UFaderPult::FDVAL);
    }
    EXPECT_EQ(values, (std::vector<int32_t>{2, 4, 6}));
    d.BTN_EXITCLICK();
  });
}

}  // namespace
}  // namespace vardo::test
