// SPDX-License-Identifier: GPL-3.0-or-later
// The compare and read-back dialogs, and the five commands of the "Prog./Lesen" menu.
#include "AvrSimFixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

namespace vardo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks comparing and reading back a chip, and the menu commands that open the dialogs. The chip
// tests run with two firmware versions: the helper writes a pattern straight into the simulated
// flash, sets the processor and opens the link, because these dialogs work on a link that is
// already open. A start click then reads the chip and either compares it with the MemRout buffer
// or moves it there. The menu tests go one level higher, where the command itself opens the link,
// may ask or refuse, shows a window through scriptedUi and closes the link.
class ChipReadTest : public AvrSimTest, public ::testing::WithParamInterface<int> {
 protected:
  // Starts the simulator with a chip holding the pattern and opens the link as the menu does.
  sim::Simulator& startWithPattern(int32_t processor, int32_t bytes) {
    sim::Simulator& s = startSim(processor, GetParam());
    // Written past the programmer, so these tests do not depend on programming; the rest of the
    // flash stays erased.
    for (int32_t a = 0; a < bytes; ++a) s.target().flash[size_t(a)] = uint8_t(patternByte(a));
    CoTypVar::PROZTYP = processor;
    ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
    // EXPECT, as ASSERT cannot be used in a function that returns a reference.
    EXPECT_TRUE(progrout::TESTPROGRAMMERREADY());
    return s;
  }
  void bufferPattern(int32_t bytes) {
    for (int32_t a = 0; a < bytes; ++a) MemRout::WRITEBYTE(a, patternByte(a));
  }
};

TEST_P(ChipReadTest, ReadBackCopiesTheWholeChip) {
  startWithPattern(20, 0x1000);
  // Far outside the chip's range, so it survives unless the whole buffer is cleared.
  MemRout::WRITEBYTE(0x100000, 1);
  dialogs.ReadAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.ReadAvr.LInfo.caption, "Daten in Puffer uebertragen !!!");
  EXPECT_TRUE(dialogs.ReadAvr.LASTRUNOK);
  EXPECT_EQ(MemRout::MEMSTARTADR, 0);
  // The range covers the whole 8192-byte chip, erased part included, not just the 0x1000 pattern
  // bytes.
  EXPECT_EQ(MemRout::MEMSTOPADR, 8191);
  for (int32_t a = 0; a < 0x1000; ++a) ASSERT_EQ(MemRout::READBYTE(a), patternByte(a)) << a;
  EXPECT_EQ(MemRout::READBYTE(0x1000), 0xFF);
  EXPECT_EQ(MemRout::READBYTE(0x100000), 0xFF);  // the buffer was cleared first
}

TEST_P(ChipReadTest, VerifyFindsEqualityAndADifference) {
  sim::Simulator& s = startWithPattern(21, 0x3000);
  bufferPattern(0x3000);
  dialogs.VerifyAvr.FORMSHOW();
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption, "AVR noch nicht geprueft --> Pruefen anklicken");
  dialogs.VerifyAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption, "Daten stimmen mit Puffer ueberein !!!");
  EXPECT_TRUE(dialogs.VerifyAvr.LASTRUNOK);

  // The last byte of the image: the compare has to go right to the end to find it.
  s.target().flash[0x2FFF] ^= 0x01;
  dialogs.VerifyAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption, "Fehler beim Vergleich !!! (Lock-Bits ?!?!)");
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.background, colours::Red);
  EXPECT_FALSE(dialogs.VerifyAvr.LASTRUNOK);
}

// One answer byte lost (or, for the compare, changed) on the link is read again: a good chip is
// neither reported different nor copied with a hole. A real difference still fails.
TEST_P(ChipReadTest, AnAnswerByteLostOrChangedIsReadAgain) {
  sim::Simulator& s = startWithPattern(21, 0x3000);
  bufferPattern(0x3000);
  // dropAnswer is counted from the start of the test, so the answers already read are added.
  link->dropAnswer = link->answersRead + 700;
  dialogs.VerifyAvr.STARTVERIFYCLICK();
  EXPECT_EQ(link->droppedAnswers, 1);
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption, "Daten stimmen mit Puffer ueberein !!!");

  // At a rate of 1e-3 about 12 of the 0x3000 = 12288 data bytes arrive changed, well above the 2
  // asked for below.
  s.faults() = sim::Faults({0, 1e-3, 0, -1, 7});
  dialogs.VerifyAvr.STARTVERIFYCLICK();
  EXPECT_GT(s.faults().corrupted(), 2);
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption, "Daten stimmen mit Puffer ueberein !!!");
  // The read-back runs without changed bytes, since it has nothing to compare an answer with.
  s.faults() = sim::Faults({});

  link->dropAnswer = link->answersRead + 900;
  dialogs.ReadAvr.STARTVERIFYCLICK();
  EXPECT_EQ(link->droppedAnswers, 2);
  EXPECT_TRUE(dialogs.ReadAvr.LASTRUNOK);
  for (int32_t a = 0; a < 0x3000; ++a) ASSERT_EQ(MemRout::READBYTE(a), patternByte(a)) << a;

  bufferPattern(0x3000);
  // This difference is in the chip itself, so reading again returns the same value and the compare
  // must fail.
  s.target().flash[0x1234] ^= 0x10;
  dialogs.VerifyAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption, "Fehler beim Vergleich !!! (Lock-Bits ?!?!)");
}

// Compare and read-back of a big chip take a while: their cancel button, shown only while they
// run, ends them at the next step.
TEST_P(ChipReadTest, CancelEndsCompareAndReadBackAtTheNextStep) {
  startWithPattern(21, 0x3000);
  bufferPattern(0x3000);
  // Gives the two dialog classes one shape, so a single loop can check both. It holds references
  // to their parts and must not outlive the dialogs.
  struct Dialog {
    Window& window;
    avr::PushButton& cancel;
    avr::ProgressBar& bar;
    avr::Label& info;
    bool& lastRunOk;
    std::function<void()> start, press;
    const char* cancelled;
  };
  TVerifyAvr& v = dialogs.VerifyAvr;
  TFReadAvr& r = dialogs.ReadAvr;
  const Dialog cases[] = {
      {v, v.BtnCancel, v.VerifyBar, v.LInfo, v.LASTRUNOK, [&] { v.STARTVERIFYCLICK(); }, [&] { v.BTNCANCELCLICK(); },
       "Vergleich abgebrochen !!!"},
      {r, r.BtnCancel, r.VerifyBar, r.LInfo, r.LASTRUNOK, [&] { r.STARTVERIFYCLICK(); }, [&] { r.BTNCANCELCLICK(); },
       "Einlesen abgebrochen !!!"},
  };
  for (const Dialog& d : cases) {
    SCOPED_TRACE(d.window.windowName());
    EXPECT_FALSE(d.cancel.visible);
    bool seenWhileRunning = false;
    scriptedUi.onProcessEvents = [&] {
      seenWhileRunning = seenWhileRunning || d.cancel.visible;
      if (d.cancel.visible && d.bar.position >= 0x800) d.press();
    };
    const int64_t readsBefore = link->answersRead;
    d.start();
    // Taken out at once: the handler refers to d and would also cancel the later run.
    scriptedUi.onProcessEvents = nullptr;
    EXPECT_TRUE(seenWhileRunning);
    EXPECT_FALSE(d.cancel.visible);
    EXPECT_EQ(d.info.caption, d.cancelled);
    EXPECT_FALSE(d.lastRunOk);
    // Stopped where it was: the rest of the 16 KiB chip was not read.
    EXPECT_LT(d.bar.position, 0x900);
    EXPECT_LT(link->answersRead - readsBefore, 0x1000);
  }
  // A read-back that was broken off does not mark the buffer as a copy of the chip.
  EXPECT_FALSE(MemRout::bufferHoldsChipData);
  // The next run starts afresh.
  r.STARTVERIFYCLICK();
  EXPECT_TRUE(r.LASTRUNOK);
}

TEST_P(ChipReadTest, VerifyRefusesAnImageBeyondTheChip) {
  startWithPattern(20, 0x2000);
  bufferPattern(0x2000);
  // Address 0x2000 is the first behind the chip and makes the data 8193 bytes long.
  MemRout::WRITEBYTE(0x2000, 0x00);
  dialogs.VerifyAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption,
            "Daten (8193 Bytes) größer als Speicher des ATMEGA 8 (8192 Bytes) !!!");
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.background, colours::Red);
  EXPECT_FALSE(dialogs.VerifyAvr.LASTRUNOK);
}

TEST_P(ChipReadTest, WithoutTargetReadBackFailsAndKeepsTheBuffer) {
  startSim(20, GetParam(), /*attached=*/false);
  CoTypVar::PROZTYP = 20;
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  bufferPattern(0x100);
  // Virtual time: the limit further down bounds the waiting for answers, not the time the test
  // takes.
  const int64_t before = virtualClock.now;
  dialogs.ReadAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.ReadAvr.LInfo.caption, "Fehler beim Einlesen der Daten");
  EXPECT_FALSE(dialogs.ReadAvr.LASTRUNOK);
  // The failure must come before the buffer is cleared, otherwise the data loaded there would be
  // lost.
  EXPECT_EQ(MemRout::READBYTE(0x10), patternByte(0x10));
  EXPECT_LT(virtualClock.now - before, 5000);
}

TEST_P(ChipReadTest, AProgrammerFallingSilentEndsTheReadBackWithTheFailureText) {
  sim::Options o;
  o.processor = 25;
  o.firmwareVersion = GetParam();
  o.faults.silentAfter = 3000;
  simulator = std::make_unique<sim::Simulator>(o);
  // The link still has to be pointed at this simulator, which is built by hand to fall silent part
  // of the way.
  link->sim = simulator.get();
  ComRt::CREATECOM();
  CoTypVar::PROZTYP = 25;
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const int64_t before = virtualClock.now;
  dialogs.ReadAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.ReadAvr.LInfo.caption, "Fehler beim Einlesen der Daten");
  // It had been reading; the buffer keeps what it held before.
  const std::string& cause = dialogs.ReadAvr.LCause.caption;
  // stoi reads the number at the start of the text and stops at the first blank.
  EXPECT_GT(std::stoi(cause), 1000) << cause;
  EXPECT_THAT(cause, ::testing::EndsWith(" von 131072 Bytes gelesen; der Puffer behält seine Daten"));
  // Nothing of the part that was read may have reached the empty buffer.
  EXPECT_EQ(MemRout::MEMSTOPADR, 0);
  EXPECT_LT(virtualClock.now - before, 20000);  // not 131072 time-outs
}

// A run lets events through: a second click on the start button and OK (or Escape, which the
// view sends through the same state) must neither start a nested walk nor close the dialog.
TEST_P(ChipReadTest, ASecondClickAndOkDuringARunAreIgnored) {
  startWithPattern(20, 0x800);
  bufferPattern(0x800);
  struct Dialog {
    Window& window;
    std::function<void()> start, ok;
    const avr::PushButton& startButton;
    const avr::PushButton& okButton;
    const bool& running;
  };
  TVerifyAvr& v = dialogs.VerifyAvr;
  TFReadAvr& r = dialogs.ReadAvr;
  // The read-back asks before it reads over the copy its first run made.
  scriptedUi.answers = {Button::Yes, Button::Yes};
  for (const Dialog& d : {Dialog{v, [&] { v.STARTVERIFYCLICK(); }, [&] { v.BTNOKCLICK(); },
                                 v.StartVerify, v.BtnOK, v.RUNNING},
                          Dialog{r, [&] { r.STARTVERIFYCLICK(); }, [&] { r.BTNOKCLICK(); },
                                 r.StartVerify, r.BtnOK, r.RUNNING}}) {
    SCOPED_TRACE(d.window.windowName());
    const int64_t before = link->answersRead;
    d.start();  // a run alone, for its answer count
    // The number of answers in an undisturbed run is the measure: a nested walk would read more.
    const int64_t oneRun = link->answersRead - before;

    d.window.visible = true;
    int clicks = 0;
    scriptedUi.onProcessEvents = [&] {
      // Acts at the fourth event only. Clicking at each event would nest without end if the guard
      // failed.
      if (clicks++ != 3) return;
      EXPECT_TRUE(d.running);
      EXPECT_FALSE(d.startButton.enabled);
      EXPECT_FALSE(d.okButton.enabled);
      d.start();
      d.ok();
    };
    const int64_t start = link->answersRead;
    d.start();
    scriptedUi.onProcessEvents = nullptr;
    EXPECT_GT(clicks, 3);
    EXPECT_EQ(link->answersRead - start, oneRun);  // no nested walk
    EXPECT_TRUE(d.window.visible);
    EXPECT_FALSE(d.running);
    EXPECT_TRUE(d.startButton.enabled);
    EXPECT_TRUE(d.okButton.enabled);
    // The same OK click closes the dialog once the run is over.
    d.ok();
    EXPECT_FALSE(d.window.visible);
  }
}

TEST_P(ChipReadTest, ReadBackTextsFollowTheLanguageAtEachShowing) {
  startWithPattern(20, 0x100);
  TFReadAvr& r = dialogs.ReadAvr;
  r.FORMSHOW();
  EXPECT_EQ(r.LInfo.caption, "Noch nicht eingelesen !!");
  EXPECT_EQ(r.StartVerify.caption, "Einlesen");
  r.STARTVERIFYCLICK();
  EXPECT_TRUE(MemRout::bufferHoldsChipData);
  EXPECT_EQ(r.LInfo.caption, "Daten in Puffer uebertragen !!!");
  // Shown again, the dialog has not read yet: the last result is not shown as if it were new.
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  // FORMSHOW sets the texts anew, which resets the last result and picks up the changed language.
  r.FORMSHOW();
  EXPECT_EQ(r.LInfo.caption, "Not read yet !!");
  EXPECT_EQ(r.StartVerify.caption, "Read");
  EXPECT_EQ(r.VerifyBar.position, 0);
}

TEST_P(ChipReadTest, EnglishTexts) {
  startWithPattern(20, 0x100);
  bufferPattern(0x100);
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  dialogs.VerifyAvr.FORMSHOW();
  EXPECT_EQ(dialogs.VerifyAvr.StartVerify.caption, "Check");
  dialogs.VerifyAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption, "Data and buffer are equal !!!");
  dialogs.ReadAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.ReadAvr.LInfo.caption, "All Data and buffer moved !!!");
}

// Version 43 reads single bytes and 44 blocks, so each test above runs over both paths.
INSTANTIATE_TEST_SUITE_P(ByteAndBlockReads, ChipReadTest, ::testing::Values(43, 44),
                         [](const auto& testInfo) { return "Firmware" + std::to_string(testInfo.param); });

class ProgMenuTest : public AvrSimTest {
 protected:
  // The callbacks only count. They capture this and run later, so it does no harm that the
  // counters are declared, and set to 0, after frame.
  ProgMenuFrame frame{[this] { ++statusClears; }, [this] { ++refreshes; },
                      [this] { ++languageResets; }, nullptr};
  int statusClears = 0;
  int refreshes = 0;
  int languageResets = 0;
};

TEST_F(ProgMenuTest, CompareAndProgramNeedData) {
  startSim(20);
  // A last address of 9 counts as no data and 10 as data; both commands refuse before the link is
  // opened.
  MemRout::WRITEBYTE(9, 0);
  PRFEN1CLICK(dialogs, frame);
  PROGRAMMIEREN2CLICK(dialogs, frame);
  EXPECT_THAT(scriptedUi.texts(), ElementsAre("Keine Daten im Puffer --> Daten laden.",
                                              "Keine Daten im Puffer --> Daten laden."));
  EXPECT_EQ(link->connects, 0);
  // The refresh follows a refused command as well.
  EXPECT_EQ(refreshes, 2);
  MemRout::WRITEBYTE(10, 0);
  PRFEN1CLICK(dialogs, frame);
  EXPECT_THAT(scriptedUi.shownWindows, ElementsAre("TVerifyAvr"));
  EXPECT_FALSE(link->open);
}

TEST_F(ProgMenuTest, EraseAskedNoSendsNothingToTheChip) {
  sim::Simulator& s = startSim(20);
  s.target().flash[5] = 0;
  scriptedUi.answers = {Button::No};
  PROZESSORLSCHEN1CLICK(dialogs, frame);
  ASSERT_EQ(scriptedUi.messages.size(), 1u);
  EXPECT_EQ(scriptedUi.messages[0].defaultButton, Button::No);  // Return erases nothing
  EXPECT_EQ(s.target().flash[5], 0);
  // Even with No the link is opened, so it has to be closed on this path too.
  EXPECT_EQ(link->connects, 1);
  EXPECT_FALSE(link->open);

  scriptedUi.answers = {Button::Yes};
  PROZESSORLSCHEN1CLICK(dialogs, frame);
  EXPECT_EQ(s.target().flash[5], 0xFF);
  EXPECT_EQ(scriptedUi.texts().back(), "AVR-Prozessor ist geloescht !!!");
}

TEST_F(ProgMenuTest, LockBitsAndNoProgrammer) {
  sim::Simulator& s = startSim(20);
  LOCKBITSSETZTEN1CLICK(dialogs, frame);
  // 0xE0 clears the five lowest bits, more than the 0xFC that a programming run leaves.
  EXPECT_EQ(s.target().lock, 0xE0);
  EXPECT_EQ(scriptedUi.texts().back(), "Lock-Bits des AVR-Prozessors wurden gesetzt !!!");

  startSim(20, 50, true, sim::Identity::Silent);
  scriptedUi.messages.clear();
  EINLESEN1CLICK(dialogs, frame);
  EXPECT_THAT(scriptedUi.texts(),
              ElementsAre("Keine Verbindung zum Programmer --> COM-Port pruefen"));
  EXPECT_THAT(scriptedUi.shownWindows, IsEmpty());
}

TEST_F(ProgMenuTest, ProgramOpensTheDialogEvenWithoutProgrammer) {
  startSim(20, 50, true, sim::Identity::Silent);
  makeImage(20, 0, 0x100);
  // The program command refuses an empty buffer, so the image is loaded first.
  RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
  PROGRAMMIEREN2CLICK(dialogs, frame);
  EXPECT_THAT(scriptedUi.texts(),
              ElementsAre("Keine Verbindung zum Programmer --> COM-Port pruefen"));
  EXPECT_THAT(scriptedUi.shownWindows, ElementsAre("TProgAvr"));
  EXPECT_EQ(languageResets, 1);
}

TEST_F(ProgMenuTest, ProgramRemembersTheFileSettingsAfterTheDialog) {
  sim::Simulator& s = startSim(34);
  const std::string path = makeImage(34, 0, 0x800);
  RWFiles::LOADFILE(path, CoTypVar::FILEFORMAT);
  CoTypVar::FUSELOW = 0xE7;
  // Nobody is there to click, so this plays the user while the dialog is open. The window name in
  // the key makes the static_cast valid.
  scriptedUi.onShow["TProgAvr"] = [&](Window& w) {
    auto& dlg = static_cast<TProgAvr&>(w);
    EXPECT_EQ(dlg.LSFName.caption.size() <= 38, true);
    dlg.BTNPROGAVRCLICK();
    dlg.BTNBEENDENCLICK();
  };
  PROGRAMMIEREN2CLICK(dialogs, frame);
  EXPECT_EQ(chipDifferences(0, 0x800), 0);
  EXPECT_EQ(std::filesystem::file_size(dir.file("PrzFileAssW.TXT")), 276u);
  // Zeroed so that 34 and 0xE7 can only come back from the file.
  CoTypVar::FUSELOW = 0;
  CoTypVar::PROZTYP = 0;
  CoTypVar::GETPROZFILEASS();
  EXPECT_EQ(CoTypVar::PROZTYP, 34);
  EXPECT_EQ(CoTypVar::FUSELOW, 0xE7);
  EXPECT_FALSE(link->open);
  EXPECT_EQ(statusClears, 1);
  EXPECT_EQ(refreshes, 1);
  (void)s;
}

TEST_F(ProgMenuTest, ReadShowsItsDialogWithTheLinkOpen) {
  sim::Simulator& s = startSim(20);
  s.target().flash[3] = 0x42;
  CoTypVar::PROZTYP = 20;
  scriptedUi.onShow["TFReadAvr"] = [&](Window& w) {
    // The menu command opens the link and the dialog relies on it.
    EXPECT_TRUE(link->open);
    static_cast<TFReadAvr&>(w).STARTVERIFYCLICK();
  };
  EINLESEN1CLICK(dialogs, frame);
  EXPECT_EQ(MemRout::READBYTE(3), 0x42);
  EXPECT_FALSE(link->open);
}

}  // namespace
}  // namespace vardo::test
