// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedUi.h"
#include "ui/Clock.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

namespace vardo {
namespace {

// Checks the silent Ui and the test doubles through ui() and clock(), so the tests also show which
// instance is installed at that moment.
TEST(Ui, SilentUiAnswersWithTheMostCautiousButton) {
  EXPECT_EQ(ui().messageBox(MsgKind::Confirmation, "?", Buttons::YesNo), Button::No);
  EXPECT_EQ(ui().messageBox(MsgKind::Confirmation, "?", Buttons::YesNoCancel), Button::Cancel);
  EXPECT_EQ(ui().messageBox(MsgKind::Error, "!", Buttons::Ok), Button::Ok);
  EXPECT_FALSE(ui().openFileDialog({}).has_value());
}

TEST(Ui, ScriptedUiRecordsAndAnswersInOrder) {
  test::ScriptedUi scripted;
  scripted.answers = {Button::Yes};
  EXPECT_EQ(ui().messageBox(MsgKind::Confirmation, "first", Buttons::YesNo), Button::Yes);
  // The one queued answer is used up, so the most cautious button, No, is taken.
  EXPECT_EQ(ui().messageBox(MsgKind::Confirmation, "second", Buttons::YesNo), Button::No);
  EXPECT_EQ(scripted.texts(), (std::vector<std::string>{"first", "second"}));
}

TEST(Clock, VirtualClockMovesOnlyWhenSlept) {
  test::VirtualClock vc;
  EXPECT_EQ(clock().nowMs(), 0);
  clock().sleepMs(30);
  clock().sleepMs(0);
  EXPECT_EQ(clock().nowMs(), 30);
}

TEST(Clock, RealClockIsBackAfterTheVirtualOne) {
  { test::VirtualClock vc; }
  // The virtual clock went with its scope, so both readings come from the real one.
  int64_t before = clock().nowMs();
  clock().sleepMs(5);
  // Only a lower bound, as a loaded machine may wake late.
  EXPECT_GE(clock().nowMs() - before, 5);
}

}  // namespace
}  // namespace vardo
