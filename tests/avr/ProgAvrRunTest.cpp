// SPDX-License-Identifier: GPL-3.0-or-later
// Programming runs of TProgAvr against the simulated programmer and target.
#include "AvrSimFixture.h"

#include "avr/ProgTexts.h"
#include "settings/SerialNumbers.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <set>

namespace vardo::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives TProgAvr's programming run from the click to the released chip and checks what it leaves
// behind. A test puts a simulated programmer and target behind the link, writes an image file and
// calls the click handler, which reloads that file and programs it over the link. The results are
// read from the simulated chip, the info line, the message boxes, the journal file and the global
// settings in CoTypVar. The simulator has to be in place before the click, and
// scriptedUi.onProcessEvents lets a test step in while a run is under way.
constexpr const char* kSuccess = "Programmieren ohne Fehler beendet !!!";
// Captions are compared whole. A serial number is appended straight to the first text and an
// unconfirmed step to the second after a space, so equality with the bare text also shows that
// nothing was added.
constexpr const char* kFailure = "Fehler beim Programmieren / Progr. abgebrochen !!!";

// The image covers the addresses from up to from + bytes - 1, for the ATmega128 0x1D000 to
// 0x1EFFF.
struct FamilyCase {
  const char* name;
  int32_t processor;
  int firmwareVersion;  // 43: verify byte by byte, above: 16-byte blocks
  int32_t from;
  int32_t bytes;
  bool fusesWritten;
  uint8_t fuseExt;      // what the chip holds afterwards
};

class ProgFamilyTest : public AvrSimTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(ProgFamilyTest, ChipHoldsTheImageWithFusesLockAndJournals) {
  const FamilyCase& c = GetParam();
  sim::Simulator& s = startSim(c.processor, c.firmwareVersion);
  const std::string path = makeImage(c.processor, c.from, c.bytes);
  // These differ from the 0xE1 and 0xD9 the chip starts with, so a skipped fuse write shows up.
  CoTypVar::FUSELOW = 0xE2;
  CoTypVar::FUSEHIGH = 0xD1;
  CoTypVar::FUSEEXT = 0xFD;
  TProgAvr& dlg = dialogs.ProgAvr;
  dlg.ChVerify.checked = true;

  dlg.BTNPROGAVRCLICK();

  EXPECT_TRUE(dlg.LASTRUNOK);
  EXPECT_EQ(dlg.LInfo.caption, kSuccess);
  EXPECT_THAT(scriptedUi.messages, IsEmpty());
  EXPECT_EQ(chipDifferences(c.from, c.bytes), 0);
  // The byte behind the image must be in the erased state. The guard keeps the index inside the
  // flash for an image that ends with the chip; the AT90S2313 row stops at 0x10 + 0x7E0 = 0x7F0,
  // short of 0x800.
  if (size_t(c.from + c.bytes) < s.target().flash.size()) {
    EXPECT_EQ(s.target().flash[size_t(c.from + c.bytes)], 0xFF);
  }
  // AVR lock bits are set when they read 0, so 0xFC means the two lowest are set and 0xFF would be
  // an open chip.
  EXPECT_EQ(s.target().lock, 0xFC);
  EXPECT_FALSE(s.target().inProgrammingMode());  // reset released
  if (c.fusesWritten) {
    EXPECT_EQ(s.target().fuseLow, 0xE2);
    EXPECT_EQ(s.target().fuseHigh, 0xD1);
  } else {
    EXPECT_EQ(s.target().fuseLow, 0xE1);
    EXPECT_EQ(s.target().fuseHigh, 0xD9);
  }
  EXPECT_EQ(s.target().fuseExt, c.fuseExt);
  // No serial-number area: the journal names no serial number.
  EXPECT_EQ(dir.read("HistoryW.TXT"), "Prog-Datum/Zeit : 05.03.2024/09:05:07  Datei : " + path + "\r\n");
  EXPECT_EQ(CoTypVar::FILENAMEARY[1], path);
  EXPECT_EQ(CoTypVar::PROZTYPARY[1], c.processor);
  EXPECT_EQ(CoTypVar::BLSERNR, 100);  // no serial-number area
  EXPECT_FALSE(link->open);
  // A retry would reopen the link, so one connect proves that the first attempt succeeded.
  EXPECT_EQ(link->connects, 1);
  EXPECT_FALSE(dlg.RUNNING);
  EXPECT_TRUE(dlg.BtnProgAvr.enabled);
  EXPECT_TRUE(dlg.BtnBeenden.enabled);
}

// The rows combine paged and byte-wise chips with both verify methods, and some start at addresses
// other than 0. 0x1234 bytes do not fill a whole number of 128-byte pages, so the ATmega328 case
// also covers a partly filled last page. GoogleTest needs the generated names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Families, ProgFamilyTest,
    ::testing::Values(FamilyCase{"ATmega128", 25, 50, 0x1D000, 0x2000, true, 0xFD},
                      FamilyCase{"ATmega328ByteVerify", 34, 43, 0, 0x1234, true, 0xFD},
                      FamilyCase{"ATtiny45", 51, 43, 0x100, 0xE00, true, 0xFF},
                      FamilyCase{"AT90S8515", 5, 44, 0, 0x800, false, 0xFF},
                      FamilyCase{"AT90S2313ByteVerify", 2, 43, 0x10, 0x7E0, false, 0xFF}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class ProgRunTest : public AvrSimTest {};

TEST_F(ProgRunTest, WholeChipOfAnATmega128WithBlockVerify) {
  sim::Simulator& s = startSim(25);
  makeImage(25, 0, 131072);
  dialogs.ProgAvr.ChVerify.checked = true;
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, kSuccess);
  EXPECT_EQ(chipDifferences(0, 131072), 0);
  EXPECT_EQ(dialogs.ProgAvr.ProgBar.position, 131071);
  (void)s;
}

// The image is first made for processor 20 while the target is a 24. The run can only end with the
// right fuses if the block inside the file overrides what was set for the image.
TEST_F(ProgRunTest, ReloadTakesProcessorAndFusesFromTheImage) {
  startSim(24);
  makeImage(20, 0, 0x400);
  // A version 7 information block naming processor 24 with its fuses.
  MemRout::CLEARMEM();
  RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
  // Behind the marker 0xA5 0x55 come version 7, then processor 24 and its low, high and extended
  // fuse; a 0 ends the text.
  const std::vector<int> block{0, 0, 1, 1, 1, 0, 0, 9, 0xA5, 0x55, 0x07, 1, 24, 0xE4, 0xD4, 0xFE,
                               'T', 'i', 't', 0};
  fill(0x300, block);
  // SAVEFILE returns an error text, empty on success. Going on after a failure would program the
  // old image without the block.
  ASSERT_EQ(RWFiles::SAVEFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT), "");
  // With the buffer empty, the values checked below can only come from the reload at the start of
  // the run.
  MemRout::CLEARMEM();
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(CoTypVar::PROZTYP, 24);
  EXPECT_EQ(CoTypVar::FUSELOW, 0xE4);
  EXPECT_EQ(CoTypVar::FUSEHIGH, 0xD4);
  EXPECT_EQ(CoTypVar::FUSEEXT, 0xFE);
  EXPECT_EQ(simulator->target().fuseExt, 0xFE);
  EXPECT_EQ(dialogs.ProgAvr.LProz.caption, "ATMEGA 64  (FileInfo)");
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, kSuccess);
}

// The marker A5 55 AA 01 at 0x800 opens the serial-number area, so the text starts at 0x804. Its
// eight characters are the programmer number in two digits and the counter in six: 7 and 41 give
// 07000041. The counter moves on once the run has succeeded.
TEST_F(ProgRunTest, SerialNumberIsPatchedAndAdvancesAfterAGoodRun) {
  sim::Simulator& s = startSim(20);
  const std::string path = makeImage(20, 0, 0x1000);
  MemRout::CLEARMEM();
  RWFiles::LOADFILE(path, RWFiles::INTSTHEX);
  fill(0x800, {0xA5, 0x55, 0xAA, 0x01});
  ASSERT_EQ(RWFiles::SAVEFILE(path, RWFiles::INTSTHEX), "");
  MemRout::CLEARMEM();
  CoTypVar::BLSERNR = 41;
  CoTypVar::BLPGNR = 7;
  CoTypVar::BLBSTVAR = "X";

  dialogs.ProgAvr.BTNPROGAVRCLICK();

  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, std::string(kSuccess) + "SerNr : 07000041");
  EXPECT_EQ(CoTypVar::BLSERNR, 42);
  EXPECT_EQ(std::string(s.target().flash.begin() + 0x804, s.target().flash.begin() + 0x80C),
            "07000041");
  // 0x826 is 38 bytes behind the start of the marker, the place of the variant text.
  EXPECT_EQ(s.target().flash[0x826], 'X');
  EXPECT_TRUE(std::filesystem::exists(dir.file("fw_Patched.HEX")));
  // The journal takes the bare counter, without the programmer number and the padding of the info
  // line.
  EXPECT_THAT(dir.read("HistoryW.TXT"), EndsWith("SerNr : 41\r\n"));

  // The next run patches the next number into the freshly reloaded image.
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(std::string(s.target().flash.begin() + 0x804, s.target().flash.begin() + 0x80C),
            "07000042");
  EXPECT_EQ(CoTypVar::BLSERNR, 43);
}

// The counter belongs to a finished chip: a failed run must leave 41 for the next attempt and
// write no journal line.
TEST_F(ProgRunTest, AFailedRunKeepsTheSerialNumber) {
  startSim(20, 50, /*attached=*/true);
  const std::string path = makeImage(20, 0, 0x1000);
  MemRout::CLEARMEM();
  RWFiles::LOADFILE(path, RWFiles::INTSTHEX);
  fill(0x800, {0xA5, 0x55, 0xAA, 0x01});
  ASSERT_EQ(RWFiles::SAVEFILE(path, RWFiles::INTSTHEX), "");
  CoTypVar::BLSERNR = 41;
  // The programmer stops answering in the middle of the pages.
  link->dropAnswer = 1 << 30;
  // This replaces, and destroys, the simulator that startSim made. link->sim is a plain pointer to
  // the old one until it is set again below, so nothing may use the port in between.
  simulator = std::make_unique<sim::Simulator>([] {
    sim::Options o;
    o.processor = 20;
    o.faults.silentAfter = 1500;
    return o;
  }());
  link->sim = simulator.get();

  dialogs.ProgAvr.BTNPROGAVRCLICK();

  EXPECT_FALSE(dialogs.ProgAvr.LASTRUNOK);
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, kFailure);
  EXPECT_EQ(dialogs.ProgAvr.LInfo.textColour, colours::Red);
  EXPECT_EQ(CoTypVar::BLSERNR, 41);
  EXPECT_FALSE(std::filesystem::exists(dir.file("HistoryW.TXT")));
  EXPECT_EQ(link->connects, 2);  // the second attempt reopened the link
  EXPECT_FALSE(link->open);
  EXPECT_TRUE(dialogs.ProgAvr.BtnProgAvr.enabled);
}

// Adds the image with a serial-number area and the settings file whose counter several stations
// share. The globals in CoTypVar and the file can differ, and the tests here use that difference
// on purpose.
class ProgSerialTest : public AvrSimTest {
 protected:
  std::string makeSerialImage() {
    const std::string path = makeImage(20, 0, 0x1000);
    MemRout::CLEARMEM();
    RWFiles::LOADFILE(path, RWFiles::INTSTHEX);
    fill(0x800, {0xA5, 0x55, 0xAA, 0x01});
    EXPECT_EQ(RWFiles::SAVEFILE(path, RWFiles::INTSTHEX), "");
    return path;
  }
  // The settings file as the program's start leaves it, then line 95 (the counter) set to `counter`
  // as another station sharing the folder would leave it.
  void settingsWithCounter(const std::string& counter) {
    CoTypVar::SAVEDEFAULTDATA();
    std::string bytes = dir.read("DefaultW.dat");
    std::size_t at = 0;
    for (int line = 1; line < 95; ++line) at = bytes.find('\n', at) + 1;
    // Only the text up to the carriage return is exchanged, so the line end and every other line
    // stay as they were.
    bytes.replace(at, bytes.find('\r', at) - at, counter);
    dir.write("DefaultW.dat", bytes);
  }
  std::string chipSerial() const {
    return std::string(simulator->target().flash.begin() + 0x804, simulator->target().flash.begin() + 0x80C);
  }
};

// Another station sharing the folder took 100 .. 102 after this dialog was filled: the dialog
// shows, patches, reports and journals 103, the number the chip holds.
TEST_F(ProgSerialTest, TheDialogNamesTheNumberTheChipGets) {
  startSim(20);
  makeSerialImage();
  settingsWithCounter("100");
  dialogs.ProgAvr.FORMSHOW();
  dialogs.ProgAvr.FORMACTIVATE();
  EXPECT_EQ(dialogs.ProgAvr.LSerNr.caption, "01000100");
  settingsWithCounter("103");
  // A set collects each distinct caption seen while events are processed. One element, 01000103,
  // proves that the outdated 01000100 was not on show at any of these moments.
  std::set<std::string> shownWhileRunning;
  scriptedUi.onProcessEvents = [&] { shownWhileRunning.insert(dialogs.ProgAvr.LSerNr.caption); };

  dialogs.ProgAvr.BTNPROGAVRCLICK();

  EXPECT_EQ(shownWhileRunning, std::set<std::string>{"01000103"});
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, std::string(kSuccess) + "SerNr : 01000103");
  EXPECT_EQ(dialogs.ProgAvr.LASTSERIAL, "01000103");
  EXPECT_EQ(chipSerial(), "01000103");
  EXPECT_THAT(dir.read("HistoryW.TXT"), EndsWith("SerNr : 103\r\n"));
  EXPECT_EQ(dialogs.ProgAvr.LSerNr.caption, "01000104");  // the next chip's
  EXPECT_EQ(CoTypVar::serialCounterInFile(), 104);
}

// No number can be reserved: the run is refused before the link is opened, with an error box
// and the reason in the info line.
TEST_F(ProgSerialTest, NoReservationNoDeviceCommand) {
  sim::Simulator& s = startSim(20);
  makeSerialImage();
  settingsWithCounter("12x7");
  CoTypVar::LOADDEFAULTDATA();
  // A chip erase would turn this byte into 0xFF, so 0x12 below proves the chip was left alone.
  s.target().flash[0] = 0x12;

  dialogs.ProgAvr.BTNPROGAVRCLICK();

  EXPECT_FALSE(dialogs.ProgAvr.LASTRUNOK);
  EXPECT_EQ(link->connects, 0);
  EXPECT_EQ(s.target().flash[0], 0x12);
  ASSERT_EQ(scriptedUi.messages.size(), 1u);
  EXPECT_EQ(scriptedUi.messages[0].kind, MsgKind::Error);
  EXPECT_THAT(scriptedUi.messages[0].text, HasSubstr("Zeile 95 von " + dir.file("DefaultW.dat") + " lautet \"12x7\""));
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, scriptedUi.messages[0].text);
  EXPECT_EQ(dialogs.ProgAvr.LInfo.background, colours::Red);
  EXPECT_FALSE(std::filesystem::exists(dir.file("HistoryW.TXT")));
  EXPECT_FALSE(dialogs.ProgAvr.RUNNING);
  EXPECT_TRUE(dialogs.ProgAvr.BtnProgAvr.enabled);

  // The number set by hand in the serial-number dialog is taken, and the row shows it at once.
  scriptedUi.onShow["TFSetBlSerNr"] = [&](Window&) {
    // Plays the user while the dialog is shown; the handler is found by the window's name. 250
    // with programmer number 1 becomes 01000250.
    dialogs.SetBlSerNr.SE_BlSerNr.set(250);
    dialogs.SetBlSerNr.BTNOKCLICK();
  };
  dialogs.ProgAvr.FORMACTIVATE();
  dialogs.ProgAvr.BTNSETSERNRCLICK();
  EXPECT_EQ(dialogs.ProgAvr.LSerNr.caption, "01000250");
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_TRUE(dialogs.ProgAvr.LASTRUNOK);
  EXPECT_EQ(chipSerial(), "01000250");
  EXPECT_EQ(CoTypVar::serialCounterInFile(), 251);
}

// attached and identity are independent: one row has a chip but a silent programmer, the other a
// working programmer without a chip.
struct NoStartCase {
  const char* name;
  bool attached;
  sim::Identity identity;
  const char* german;  // the box and the info line
};

class ProgNoStartTest : public ProgSerialTest, public ::testing::WithParamInterface<NoStartCase> {};

// A run that cannot start after a good one (the programmer does not answer, the chip does not
// enter programming mode) shows its own failure on the info line, not the previous board's
// result with its serial number: vardo-cli takes the line as the board's reason.
TEST_P(ProgNoStartTest, TheInfoLineNamesThisRunsFailure) {
  const NoStartCase& c = GetParam();
  startSim(20);
  makeSerialImage();
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  ASSERT_EQ(dialogs.ProgAvr.LInfo.caption, std::string(kSuccess) + "SerNr : 01000100");
  // A fresh simulator takes the place of the good one, while the dialog keeps its state and its
  // old caption.
  startSim(20, 50, c.attached, c.identity);

  dialogs.ProgAvr.BTNPROGAVRCLICK();

  EXPECT_FALSE(dialogs.ProgAvr.LASTRUNOK);
  EXPECT_EQ(scriptedUi.texts(), std::vector<std::string>{c.german});
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, c.german);
  EXPECT_EQ(dialogs.ProgAvr.LInfo.background, colours::Red);
}

INSTANTIATE_TEST_SUITE_P(
    AfterAGoodRun, ProgNoStartTest,
    ::testing::Values(NoStartCase{"NoProgrammer", true, sim::Identity::Silent, "Keine Verbindung zum Programmer"},
                      NoStartCase{"NoTarget", false, sim::Identity::Vardo, "Keine Verbindung um AVR-Prozessor"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A lost answer costs an attempt, not the run: the link is opened a second time. Answers are
// counted on across both attempts, so number 400 is lost only once.
TEST_F(ProgRunTest, ADroppedAnswerMidRunIsMendedByTheSecondAttempt) {
  sim::Simulator& s = startSim(34);
  makeImage(34, 0, 0x2000);
  dialogs.ProgAvr.ChVerify.checked = true;
  // Well inside the page loads: the synchronisation and entry take a few dozen answers.
  link->dropAnswer = 400;
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(link->connects, 2);
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, kSuccess);
  EXPECT_EQ(chipDifferences(0, 0x2000), 0);
  (void)s;
}

TEST_F(ProgRunTest, ADroppedByteAnswerIsWrittenAgainOnTheByteWiseChip) {
  sim::Simulator& s = startSim(5);
  makeImage(5, 0, 0x400);
  link->dropAnswer = 300;
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(link->connects, 2);
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, kSuccess);
  EXPECT_EQ(chipDifferences(0, 0x400), 0);
  (void)s;
}

TEST_F(ProgRunTest, CancelStopsWithoutSecondAttemptButWritesTheFuses) {
  sim::Simulator& s = startSim(21);
  makeImage(21, 0, 0x2000);
  CoTypVar::FUSELOW = 0xE3;
  TProgAvr& dlg = dialogs.ProgAvr;
  scriptedUi.onProcessEvents = [&] {
    if (dlg.BtnProgCancel.visible && dlg.ProgBar.position >= 0x800) dlg.BTNPROGCANCELCLICK();
  };
  dlg.BTNPROGAVRCLICK();
  EXPECT_EQ(dlg.LInfo.caption, kFailure);
  // The bar stays where the run stopped instead of jumping to the end.
  EXPECT_GE(dlg.ProgBar.position, 0x800);
  EXPECT_LT(dlg.ProgBar.position, 0x1000);
  EXPECT_EQ(link->connects, 1);
  EXPECT_EQ(s.target().fuseLow, 0xE3);
  // The run stopped below 0x1000 of 0x2000 bytes, so more than half of the image is missing from
  // the chip.
  EXPECT_GT(chipDifferences(0, 0x2000), 0x1000);
  EXPECT_EQ(s.target().lock, 0xFF);
  EXPECT_FALSE(std::filesystem::exists(dir.file("HistoryW.TXT")));
  EXPECT_FALSE(dlg.BtnProgCancel.visible);
}

// A lock or fuse command that the programmer does not answer may never have reached the chip:
// the run fails and names the step, and nothing is journalled.
struct UnconfirmedCase {
  const char* name;
  bool lock;  // silent from the lock step on; else from just after the last page write
  const char* step;
};

class ProgUnconfirmedTest : public AvrSimTest, public ::testing::WithParamInterface<UnconfirmedCase> {};

TEST_P(ProgUnconfirmedTest, NoAnswerToLockOrFuseCommandFailsTheRun) {
  const UnconfirmedCase& c = GetParam();
  sim::Simulator& s = startSim(21);
  makeImage(21, 0, 0x400);  // ATmega16: the last page load (F5 + 8 bytes) and its write D8
  TProgAvr& dlg = dialogs.ProgAvr;
  // The fuse row leaves the lock step out, so that its failure can only come from the fuses.
  dlg.ChSetLock.checked = c.lock;
  dlg.ChReset.checked = false;
  // The fault is set once: a new Faults object at each event would start its count again.
  bool silenced = false;
  scriptedUi.onProcessEvents = [&] {
    if (silenced) return;
    // The dialog shows this text while the answer to the lock command is still to come, so silence
    // from here on hits just that step.
    if (c.lock && dlg.LInfo.caption == "Lock - Bits gesetzt !!!") {
      s.faults() = sim::Faults({0, 0, 0, 0, 1});
      silenced = true;
    } else if (!c.lock && dlg.BtnProgCancel.visible && dlg.ProgBar.position == 0x3F8) {
      // 0x400 - 8 = 0x3F8 is the start of the last eight-byte portion. Ten more bytes get through:
      // F5, eight data bytes and D8. The next command is the first one without an answer.
      s.faults() = sim::Faults({0, 0, 0, 10, 1});
      silenced = true;
    }
  };

  dlg.BTNPROGAVRCLICK();

  // If the dialog's texts or steps change, the trigger may not be met; the test must fail then
  // instead of checking an undisturbed run.
  EXPECT_TRUE(silenced);
  EXPECT_FALSE(dlg.LASTRUNOK);
  EXPECT_EQ(dlg.LInfo.caption, std::string(kFailure) + " " + c.step);
  EXPECT_EQ(dlg.LInfo.textColour, colours::Red);
  EXPECT_EQ(chipDifferences(0, 0x400), 0);  // programmed, but not confirmed
  EXPECT_FALSE(std::filesystem::exists(dir.file("HistoryW.TXT")));
}

INSTANTIATE_TEST_SUITE_P(LockAndFuses, ProgUnconfirmedTest,
                         ::testing::Values(UnconfirmedCase{"Lock", true, "Lock - Bits nicht bestätigt !!!"},
                                           UnconfirmedCase{"Fuses", false, "Fuse - Bits nicht bestätigt !!!"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ProgRunTest, AnAnswerByteLostDuringTheVerifyIsReadAgain) {
  for (const int firmware : {43, 50}) {
    SCOPED_TRACE(firmware);
    sim::Simulator& s = startSim(21, firmware);
    makeImage(21, 0, 0x400);
    TProgAvr& dlg = dialogs.ProgAvr;
    dlg.ChVerify.checked = true;
    // The count runs on over both rounds, so only the difference belongs to this one.
    const int64_t dropped = link->droppedAnswers;
    scriptedUi.onProcessEvents = [&] {
      // Well into the compare: one answer byte is lost.
      if (dlg.LInfo.caption == "Daten prüfen ...." && dlg.ProgBar.position == 0x200) link->dropAnswer = link->answersRead + 3;
    };
    dlg.BTNPROGAVRCLICK();
    EXPECT_EQ(link->droppedAnswers - dropped, 1);  // the loss happened, once
    EXPECT_EQ(dlg.LInfo.caption, kSuccess);
    EXPECT_EQ(s.target().lock, 0xFC);
    scriptedUi.onProcessEvents = nullptr;
  }
}

// Events are processed during a run, so clicks can arrive in the middle of it. The handlers are
// called directly, past the disabled buttons, because they have to refuse by themselves; a nested
// run would show as another connect.
TEST_F(ProgRunTest, ButtonsThatStartLinkJobsAreOffDuringTheRun) {
  startSim(20);
  makeImage(20, 0, 0x400);
  TProgAvr& dlg = dialogs.ProgAvr;
  int checked = 0;
  scriptedUi.onProcessEvents = [&] {
    EXPECT_FALSE(dlg.BtnRes.enabled);
    EXPECT_FALSE(dlg.BtnResetOn.enabled);
    EXPECT_FALSE(dlg.BtnSetSerNr.enabled);
    EXPECT_FALSE(dlg.BtnBeenden.enabled);
    const int connects = link->connects;
    dlg.BTNRESCLICK();  // ignored while the run is in progress
    dlg.BTNPROGAVRCLICK();
    EXPECT_EQ(link->connects, connects);
    ++checked;
  };
  dlg.BTNPROGAVRCLICK();
  EXPECT_GT(checked, 10);
  EXPECT_EQ(dlg.LInfo.caption, kSuccess);
  EXPECT_TRUE(dlg.BtnRes.enabled);
}

TEST_F(ProgRunTest, NoTargetShowsItsBoxAndTouchesNothing) {
  startSim(20, 50, /*attached=*/false);
  makeImage(20, 0, 0x400);
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(scriptedUi.texts(), std::vector<std::string>{"Keine Verbindung um AVR-Prozessor"});
  EXPECT_FALSE(dialogs.ProgAvr.LASTRUNOK);
  EXPECT_EQ(CoTypVar::FILENAMEARY[1], "");
  EXPECT_FALSE(link->open);
  EXPECT_FALSE(scriptedUi.busy);
}

TEST_F(ProgRunTest, NoProgrammerShowsItsBox) {
  startSim(20, 50, true, sim::Identity::Silent);
  makeImage(20, 0, 0x400);
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(scriptedUi.texts(), std::vector<std::string>{"Keine Verbindung zum Programmer"});
  EXPECT_FALSE(dialogs.ProgAvr.LASTRUNOK);
  EXPECT_FALSE(link->open);
}

TEST_F(ProgRunTest, AVanishedFileEndsTheRunBeforeAnythingIsErased) {
  sim::Simulator& s = startSim(20);
  const std::string path = makeImage(20, 0, 0x400);
  s.target().flash[0] = 0x12;
  std::filesystem::remove(path);
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, "Error :  File not found  : " + path);
  EXPECT_EQ(dialogs.ProgAvr.LInfo.background, colours::Red);
  EXPECT_EQ(s.target().flash[0], 0x12);
  EXPECT_FALSE(dialogs.ProgAvr.LASTRUNOK);
  EXPECT_FALSE(std::filesystem::exists(dir.file("HistoryW.TXT")));
  EXPECT_FALSE(link->open);
  EXPECT_TRUE(dialogs.ProgAvr.BtnProgAvr.enabled);
}

struct RefusalCase {
  const char* name;
  int32_t processor;
  int32_t from;
  int32_t bytes;
  int fillByte;  // -1: the pattern
  const char* german;
};

class ProgRefusalTest : public AvrSimTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ProgRefusalTest, RefusesBeforeAnythingIsErased) {
  const RefusalCase& c = GetParam();
  sim::Simulator& s = startSim(20);
  const std::string path = makeImage(c.processor, c.from, c.bytes);
  if (c.fillByte >= 0) {
    MemRout::CLEARMEM();
    for (int32_t a = c.from; a < c.from + c.bytes; ++a) MemRout::WRITEBYTE(a, c.fillByte);
    ASSERT_EQ(RWFiles::SAVEFILE(path, RWFiles::INTSTHEX), "");
  }
  s.target().flash[0] = 0x12;
  CoTypVar::BLSERNR = 7;

  dialogs.ProgAvr.BTNPROGAVRCLICK();

  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, c.german);
  EXPECT_EQ(dialogs.ProgAvr.LInfo.background, colours::Red);
  EXPECT_EQ(s.target().flash[0], 0x12);
  EXPECT_FALSE(dialogs.ProgAvr.LASTRUNOK);
  EXPECT_EQ(CoTypVar::BLSERNR, 7);
  EXPECT_FALSE(std::filesystem::exists(dir.file("HistoryW.TXT")));
  EXPECT_FALSE(link->open);
  // The program stays usable: a fitting image programs right after.
  makeImage(20, 0, 0x100);
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, kSuccess);
}

// 0x2001 = 8193 is one byte more than the ATmega8 holds. An image of 0xFF bytes equals an erased
// chip, so there is nothing to write.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgRefusalTest,
    ::testing::Values(
        RefusalCase{"ImageBeyondTheChip", 20, 0, 0x2001, -1,
                    "Daten (8193 Bytes) größer als Speicher des ATMEGA 8 (8192 Bytes) !!!"},
        RefusalCase{"UnknownProcessor", 99, 0, 0x100, -1, "Unbekannter Prozessor-Typ 99 !!!"},
        RefusalCase{"OnlyErasedBytes", 20, 0, 0x100, 0xFF,
                    "Die Daten enthalten nur $FF-Bytes - nichts zu programmieren !!!"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ProgRunTest, EnglishTextsComeFromTheEnglishColumn) {
  startSim(20);
  makeImage(20, 0, 0x100);
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, "Programming finished with no errors !!!");
  makeImage(20, 0, 0x2001);
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption,
            "Data of 8193 bytes do not fit into the 8192 bytes of the ATMEGA 8 !!!");
}

TEST_F(ProgRunTest, ResetButtons) {
  sim::Simulator& s = startSim(20);
  dialogs.ProgAvr.BTNRESETONCLICK();
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, "AVR --> gestoppt !!!");
  // The first button leaves the chip held in reset with programming enabled; the second ends that
  // with a pulse.
  EXPECT_TRUE(s.target().inProgrammingMode());
  dialogs.ProgAvr.BTNRESCLICK();
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, "AVR --> Reset Puls !!!");
  EXPECT_FALSE(s.target().inProgrammingMode());
  EXPECT_FALSE(link->open);
}

}  // namespace
}  // namespace vardo::test
