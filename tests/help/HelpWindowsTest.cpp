// SPDX-License-Identifier: GPL-3.0-or-later
// The cable pin-out, the signature help and the about box, and how the main window opens them.
#include "app/TFMain.h"
#include "help/TFCopyRight.h"
#include "help/TFHlpProgSig.h"
#include "help/THelpProgKabel.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <string>

namespace vardo::test {
namespace {

// Compares the cable table entry by entry, in order, then opens the help windows directly and
// through TFMain. ScriptedUi stands in for the user: it records which windows were shown and can
// run a callback while one is open. The window tests check that the language is applied on opening
// and that the entries do nothing when no window is attached.
TEST(THelpProgKabel, TheSixLinesOfTheCable) {
  struct Pins {
    int plug, needle, subD;
    std::string signal;
  };
  const Pins expected[] = {{1, 6, 5, "GND"},   {2, 4, 7, "MOSI"},  {3, 1, 2, "MISO"},
                           {4, 3, 6, "SCK"},   {5, 5, 3, "RESET"}, {6, 2, 1, "+5V"}};
  ASSERT_EQ(THelpProgKabel::kLines.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& line = THelpProgKabel::kLines[i];
    EXPECT_EQ(line.progPlug, expected[i].plug);
    EXPECT_EQ(line.needleAdapter, expected[i].needle);
    EXPECT_EQ(line.subD, expected[i].subD);
    EXPECT_EQ(line.signal, expected[i].signal);
  }
}

TEST(THelpProgKabel, CaptionsInBothLanguages) {
  THelpProgKabel w;
  // Taken before any SETLANGUAGE call, so the later comparison also shows that a new window starts
  // out in German.
  const std::string german = w.LProgPlug;
  w.SETLANGUAGE(2);
  EXPECT_EQ(w.caption, "Program connector");
  EXPECT_EQ(w.LProgPlug, "Programmer plug");
  w.SETLANGUAGE(3);  // any other value changes nothing
  EXPECT_EQ(w.LProgPlug, "Programmer plug");
  w.SETLANGUAGE(1);
  EXPECT_EQ(w.LProgPlug, german);
  EXPECT_EQ(w.caption, "Kabelbelegung");
}

TEST(TFHlpProgSig, TheDescriptionStaysGerman) {
  TFHlpProgSig w;
  w.SETLANGUAGE(2);
  EXPECT_EQ(w.caption, "Signature");
  EXPECT_NE(std::string(TFHlpProgSig::kDescription).find("Prozessor-Code"), std::string::npos);
  w.SETLANGUAGE(1);
  EXPECT_EQ(w.caption, "Signatur");
}

// The language is global, so it is reset before and after each test. TFMain gets plain pointers to
// the windows, which the fixture owns; `main` is declared last and is therefore destroyed before
// them.
class HelpFromMainTest : public ::testing::Test {
 protected:
  HelpFromMainTest() {
    CoVarStd::resetState();
    main.helpProgKabel = &kabel;
    main.hlpProgSig = &sig;
    main.copyRight = &about;
  }
  ~HelpFromMainTest() override { CoVarStd::resetState(); }
  ScriptedUi ui;
  THelpProgKabel kabel;
  TFHlpProgSig sig;
  TFCopyRight about;
  TFMain main;
};

TEST_F(HelpFromMainTest, CablePinOutOpensModallyInTheCurrentLanguage) {
  CoVarStd::LANGUAGE = 2;
  bool seen = false;
  // Runs while the window is open. The caption is already English here although the test never
  // calls SETLANGUAGE, so the menu entry must have done it; the OK click then ends the modal
  // display.
  ui.onShow["THelpProgKabel"] = [&](Window& w) {
    seen = true;
    EXPECT_EQ(static_cast<THelpProgKabel&>(w).caption, "Program connector");
    static_cast<THelpProgKabel&>(w).BTNOKCLICK();
  };
  main.menu.at("Kabelbelegung1").handler();
  // Without this flag the checks inside the callback would be skipped unnoticed if the window
  // never opened.
  EXPECT_TRUE(seen);
  EXPECT_FALSE(kabel.visible);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HelpFromMainTest, SignatureHelp) {
  main.MHLPSIGCLICK();
  ASSERT_EQ(ui.shownWindows.size(), 1u);
  EXPECT_EQ(ui.shownWindows[0], "TFHlpProgSig");
  EXPECT_EQ(sig.caption, "Signatur");
}

TEST_F(HelpFromMainTest, AboutShowsTheVersionOfTheMainWindow) {
  // A recognisable text, so that any write to the status panel by the command would show.
  main.StatusMsg.text = "kept";
  main.MI_COPYRIGHTCLICK();
  EXPECT_EQ(about.LCrVers, " 6.21");
  EXPECT_EQ(about.LCrTitle, "AVR - Programmer");
  ASSERT_EQ(ui.shownWindows.size(), 1u);
  EXPECT_EQ(ui.shownWindows[0], "TFCopyRight");
  EXPECT_EQ(main.StatusMsg.text, "kept");  // display-only commands do not touch the panel
}

// No window pointer is set here, so the handlers have to cope with that and return without showing
// anything.
TEST(HelpWindows, WithoutTheWindowsTheEntriesDoNothing) {
  ScriptedUi ui;
  TFMain main;
  main.KABELBELEGUNG1CLICK();
  main.MHLPSIGCLICK();
  main.MI_COPYRIGHTCLICK();
  EXPECT_TRUE(ui.shownWindows.empty());
}

}  // namespace
}  // namespace vardo::test
