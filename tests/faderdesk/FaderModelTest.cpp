// SPDX-License-Identifier: GPL-3.0-or-later
// The desk's model without the link: faders and values, labels, blackout, toggles, quick images.
#include "FaderFixture.h"

#include <utility>
#include <vector>

namespace vardo::test {
namespace {

// Checks the desk's model by calling its handlers directly and reading its public arrays. DMXARY
// holds the image counted from 0, so channel n is entry n - 1. SbDmx holds the positions of 24
// faders, each 255 minus the value, and SETFADERPOS and GETFADERPOS carry data between the two for
// the bank whose first entry they are given. The mirror DMXMARY decides which value labels
// SHOWFADERVAL rewrites. Bank start, blackout address and toggle time live in global CoTypVar
// fields, so the tests depend on the fixture resetting them.
TEST_F(FaderTest, CreationStartsOnTheFirstBankWithAnEmptyImage) {
  CoTypVar::DMXSTART = 100;
  TF_FaderPult fresh;
  EXPECT_EQ(CoTypVar::DMXSTART, 0);
  EXPECT_EQ(fresh.DMXSTARTOLD, -2);
  EXPECT_EQ(fresh.SHVALMODE, TF_FaderPult::SHDEC);
  EXPECT_EQ(fresh.DMXARY, TF_FaderPult::TDMXARY{});
  EXPECT_FALSE(fresh.DmxSendTimer.Enabled);
  EXPECT_TRUE(fresh.FaderToggleTi1.Enabled);
  EXPECT_EQ(fresh.FaderToggleTi1.Interval, 1000);
  EXPECT_EQ(fresh.SE_DmxToggleTime.Value, 10);
}

TEST_F(FaderTest, TheFaderValueRunsOppositeToItsPosition) {
  const std::pair<int32_t, int32_t> positionToValue[] = {{255, 0}, {0, 255}, {100, 155}};
  // Fader 4 of the bank starting at entry 30 belongs to entry 34; position 100 gives 255 - 100 =
  // 155.
  for (auto [position, value] : positionToValue) {
    desk->setFaderPosition(4, position);
    desk->GETFADERPOS(30);
    EXPECT_EQ(desk->DMXARY[34], value) << "position " << position;
  }
  // The way back: entry 31 is fader 1 of this bank, and value 200 puts it at 255 - 200 = 55.
  desk->DMXARY[31] = 200;
  desk->SETFADERPOS(30);
  EXPECT_EQ(desk->SbDmx[1], 55);
  // A fader cannot leave its track.
  desk->setFaderPosition(0, 300);
  EXPECT_EQ(desk->SbDmx[0], 255);
  desk->setFaderPosition(0, -1);
  EXPECT_EQ(desk->SbDmx[0], 0);
}

TEST_F(FaderTest, TheLastBankShowsChannels488To511) {
  // Values modulo 200 stay below 255, so a 255 found later can only have come from a fader.
  for (int32_t i = 0; i <= UFaderPult::ANZDMXCH55; ++i) desk->DMXARY[size_t(i)] = i % 200;
  desk->SC_DMXMIRROR(true);
  // Start 487 puts entry 487 (channel 488) on the first fader and entry 487 + 23 = 510 (channel
  // 511) on the last.
  desk->SETFADERPOS(487);
  desk->SHOWFADERVAL(487);
  EXPECT_EQ(desk->L_DmxAdr.front(), "488");
  EXPECT_EQ(desk->L_DmxAdr.back(), "511");
  EXPECT_EQ(desk->SbDmx.back(), 255 - 510 % 200);
  EXPECT_EQ(desk->L_DmxVal.back(), std::to_string(510 % 200));
  // Entries above channel 511 are never on a fader, whatever the bank start says.
  desk->setFaderPosition(23, 0);
  // Start 500 would put the last fader on entry 523. The start is held at 487 instead, so its 255
  // lands in entry 510 and entry 511 keeps 111.
  desk->GETFADERPOS(500);
  EXPECT_EQ(desk->DMXARY[510], 255);
  EXPECT_EQ(desk->DMXARY[511], 511 % 200);
}

TEST_F(FaderTest, ValueLabelsChangeOnlyWhereTheImageDiffersFromTheMirror) {
  desk->DMXARY[0] = 10;
  desk->DMXARY[1] = 20;
  // With false the mirror takes over the image, so only entry 1, changed afterwards, differs from
  // it. The text "old" then shows which labels were left alone.
  desk->SC_DMXMIRROR(false);
  desk->DMXARY[1] = 21;
  desk->L_DmxVal.fill("old");
  desk->SHOWFADERVAL(0);
  EXPECT_EQ(desk->L_DmxVal[0], "old");
  EXPECT_EQ(desk->L_DmxVal[1], "21");
  EXPECT_EQ(desk->L_DmxAdr[0], "1");
  EXPECT_EQ(desk->DMXSTARTOLD, 0);
}

TEST_F(FaderTest, ValueLabelModes) {
  struct Case {
    int32_t mode;
    int32_t value;
    const char* text;
  };
  // Percentages are cut off, not rounded: 2 x 100 / 255 is 0.78 and shows "0". Hex values keep two
  // digits, so 10 becomes "0A".
  const Case cases[] = {{TF_FaderPult::SHDEC, 7, "7"},   {TF_FaderPult::SHDEC, 255, "255"},
                        {TF_FaderPult::SHHEX, 10, "0A"}, {TF_FaderPult::SHHEX, 255, "FF"},
                        {TF_FaderPult::SHPRZ, 255, "100"}, {TF_FaderPult::SHPRZ, 128, "50"},
                        {TF_FaderPult::SHPRZ, 2, "0"}};
  for (const Case& c : cases) {
    desk->SHVALMODE = c.mode;
    desk->DMXARY[0] = c.value;
    // The cases "FF" and "100" both hold 255 and differ only in mode, so the mirror is invalidated
    // to have the label written again.
    desk->SC_DMXMIRROR(true);
    desk->SHOWFADERVAL(0);
    EXPECT_EQ(desk->L_DmxVal[0], c.text) << "mode " << c.mode << " value " << c.value;
  }
}

TEST_F(FaderTest, BlackoutSetsTheChannelToZeroAndRestoresIt) {
  // The spin edit counts channels from 1, while BLACKOUTADR holds the entry counted from 0: 12
  // becomes 11.
  desk->SE_DmxBlOut.set(12);
  desk->DMXARY[11] = 200;
  desk->setBlackout(true);
  EXPECT_EQ(desk->DMXARY[11], 0);
  EXPECT_EQ(desk->SbDmx[11], 255);
  EXPECT_EQ(CoTypVar::BLACKOUTADR, 11);
  desk->setBlackout(false);
  EXPECT_EQ(desk->DMXARY[11], 200);
  EXPECT_EQ(desk->SbDmx[11], 55);
}

TEST_F(FaderTest, BlackoutOffRestoresTheChannelItDarkenedEvenWhenTheSpinEditMoved) {
  desk->SE_DmxBlOut.set(12);
  desk->DMXARY[11] = 200;
  desk->DMXARY[12] = 90;
  desk->setBlackout(true);
  // Release must use the address stored when the blackout began. Reading the spin edit again would
  // leave entry 11 dark and put the saved 200 into entry 12.
  desk->SE_DmxBlOut.set(13);
  desk->setBlackout(false);
  EXPECT_EQ(desk->DMXARY[11], 200);
  EXPECT_EQ(desk->DMXARY[12], 90);
}

// The moments (ms) at which entry `index` changed, with the new value.
std::vector<std::pair<int64_t, int32_t>> watchEntry(DeskTimers& timers, TF_FaderPult& desk,
                                                    VirtualClock& clock, size_t index, int64_t ms) {
  std::vector<std::pair<int64_t, int32_t>> changes;
  int32_t last = desk.DMXARY[index];
  // The driver moves the clock exactly to a tick's due time before calling back, so the recorded
  // moments can be compared without tolerance.
  timers.run(ms, [&](int) {
    if (desk.DMXARY[index] != last) {
      last = desk.DMXARY[index];
      changes.emplace_back(clock.now, last);
    }
  });
  return changes;
}

TEST_F(FaderTest, TogglesSwitchAtTheirPeriods) {
  DeskTimers timers(*desk, clock);
  desk->SE_DmxToggleTime.set(5);
  desk->SE_DmxAdr1.set(3);
  desk->SE_DmxAdr2.set(4);
  timers.run(1000);  // the first tick of both timers takes the time setting over
  EXPECT_EQ(CoTypVar::TOGGLETIME, 5);
  EXPECT_EQ(desk->FaderToggleTi1.Interval, 500);
  EXPECT_EQ(desk->FaderToggleTi2.Interval, 1025);

  desk->BTNFADERTOGGLE1CLICK();
  desk->BTNFADERTOGGLE2CLICK();
  EXPECT_TRUE(desk->TOGGLERUN1);
  EXPECT_EQ(CoTypVar::TOGGLEADR1, 3);
  // Starting sets the interval to TOGGLETIME x 100 ms for both toggles.
  EXPECT_EQ(desk->FaderToggleTi2.Interval, 500);

  // A new driver starts counting every enabled timer from the present moment with its present
  // interval.
  DeskTimers running(*desk, clock);
  const auto one = watchEntry(running, *desk, clock, 2, 2000);
  ASSERT_GE(one.size(), 3u);
  for (size_t i = 1; i < one.size(); ++i) EXPECT_EQ(one[i].first - one[i - 1].first, 500);
  for (size_t i = 1; i < one.size(); ++i) EXPECT_NE(one[i].second, one[i - 1].second);

  // Toggle 2: its first period after the start is 500 ms, then 1025 ms.
  desk->BTNFADERTOGGLE1CLICK();
  desk->BTNFADERTOGGLE2CLICK();
  desk->BTNFADERTOGGLE2CLICK();
  // The driver does not see the stop and start between two syncs. It restarts the count because
  // the interval went from 1025 back to 500.
  running.sync();
  const int64_t restart = clock.now;
  // Changes are due 500, 1525 and 2550 ms after the restart; the next, at 3575, lies outside the
  // 3100 ms.
  const auto two = watchEntry(running, *desk, clock, 3, 3100);
  ASSERT_GE(two.size(), 3u);
  EXPECT_EQ(two[0].first - restart, 500);
  EXPECT_EQ(two[1].first - two[0].first, 1025);
  EXPECT_EQ(two[2].first - two[1].first, 1025);
}

TEST_F(FaderTest, StoppingARunningToggleLeavesItsChannelAtZero) {
  DeskTimers timers(*desk, clock);
  desk->SE_DmxAdr1.set(9);
  desk->BTNFADERTOGGLE1CLICK();
  timers.run(2500);
  desk->BTNFADERTOGGLE1CLICK();
  EXPECT_FALSE(desk->TOGGLERUN1);
  EXPECT_FALSE(desk->FaderToggleTi1.Enabled);
  EXPECT_EQ(desk->DMXARY[8], 0);
  EXPECT_EQ(desk->SbDmx[8], 255);
  timers.run(3000);
  EXPECT_EQ(desk->DMXARY[8], 0);
}

TEST_F(FaderTest, AToggleStartedBeforeTheFirstTimerTickUsesTheTimeSetting) {
  // The first timer tick normally fills TOGGLETIME. While it is 0, multiplying by 100 would give
  // no usable interval, so the start has to fetch the 7 itself.
  ASSERT_EQ(CoTypVar::TOGGLETIME, 0);
  desk->SE_DmxToggleTime.set(7);
  desk->BTNFADERTOGGLE1CLICK();
  EXPECT_EQ(desk->FaderToggleTi1.Interval, 700);
}

TEST_F(FaderTest, QuickSaveThenLoadRestoresAll566Entries) {
  const auto image = patternImage();
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    desk->DMXARY = image;
    // A different first entry per slot exposes a button that reads or writes another slot's file.
    desk->DMXARY[0] = n;
    const auto saved = desk->DMXARY;
    switch (n) {
      case 1: desk->BTNQCKSAVE1CLICK(); break;
      case 2: desk->BTNQCKSAVE2CLICK(); break;
      case 3: desk->BTNQCKSAVE3CLICK(); break;
      default: desk->BTNQCKSAVE4CLICK(); break;
    }
    EXPECT_EQ(dir.read(TF_FaderPult::quickImageName(n)), UFaderPult::encodeDmxImage(saved));
    desk->DMXARY.fill(1);
    // This makes the mirror equal to the image, so the -1 checked below can only come from the
    // load.
    desk->SC_DMXMIRROR(false);
    switch (n) {
      case 1: desk->BTNQCKLOAD1CLICK(); break;
      case 2: desk->BTNQCKLOAD2CLICK(); break;
      case 3: desk->BTNQCKLOAD3CLICK(); break;
      default: desk->BTNQCKLOAD4CLICK(); break;
    }
    EXPECT_EQ(desk->DMXARY, saved);
    EXPECT_EQ(desk->DMXMARY[0], -1);
    EXPECT_EQ(desk->SbDmx[0], 255 - n);
  }
  EXPECT_EQ(TF_FaderPult::quickImageName(1), "DmxQuickImage_11.dat");
  EXPECT_EQ(TF_FaderPult::quickImageName(4), "DmxQuickImage_41.dat");
}

TEST_F(FaderTest, LoadingAMissingQuickImageKeepsTheImageButMarksTheMirror) {
  desk->DMXARY = patternImage();
  desk->SC_DMXMIRROR(false);
  desk->BTNQCKLOAD2CLICK();
  EXPECT_EQ(desk->DMXARY, patternImage());
  // No channel value is -1, so every entry counts as changed and its label is rewritten when next
  // shown.
  for (int32_t m : desk->DMXMARY) ASSERT_EQ(m, -1);
}

TEST_F(FaderTest, AQuickImageThatCannotBeWrittenIsIgnored) {
  // A folder with the file's name makes opening for writing fail even for root, whom permission
  // bits would not stop.
  std::filesystem::create_directory(dir.file(TF_FaderPult::quickImageName(1)));
  desk->BTNQCKSAVE1CLICK();
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace vardo::test
