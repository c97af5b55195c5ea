// SPDX-License-Identifier: GPL-3.0-or-later
// What the AVR dialogs tell after a run, and what a read leaves in the buffer: a read that does
// not get the whole chip never costs the image; a read of data that name a larger chip asks
// first; every failure names its cause under the result line; a dialog shown again starts as
// not run yet.
#include "AvrSimFixture.h"

#include "avr/ProgTexts.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the read, compare and programming dialogs against a simulated chip, then checks the result
// line, the cause line and the buffer. A test first puts a simulator into the link, then sets chip
// and buffer contents, and then calls the dialog's handlers directly, with the scripted Ui
// answering the questions. Processor number, language and buffer are global state that
// AvrStateTest resets for each test. The simulator has to be in the link before openLink runs, and
// makeImage sets PROZTYP, so a test that wants another processor selected must change it
// afterwards.
constexpr int32_t kAtmega8 = 20;
constexpr int32_t kAtmega128 = 25;

// A version 7 information block naming `processor`, placed at 24 .. of `flash`.
void putInfoBlock(std::vector<uint8_t>& flash, int processor) {
  // The block is 21 bytes long and covers addresses 24 to 44; the processor number at offset 12
  // lands at address 36.
  const uint8_t block[] = {0x00, 0x00, 0x01, 0x01, 0x02, 0x00, 0x05, 0x07, 0xA5, 0x55, 0x07, 0x02,
                           uint8_t(processor), 0xE2, 0xD1, 0xFD, 'C', 'h', 'i', 'p', 0x00};
  // Nothing checks the size, so `flash` needs at least 45 bytes. Callers that also write a pattern
  // from address 0 must do that first, or the pattern would overwrite the block.
  std::memcpy(flash.data() + 24, block, sizeof block);
}

class OutcomeTest : public AvrSimTest {
 protected:
  // The current file loaded into the buffer as the main window leaves it.
  void loadFile(int32_t processor, int32_t bytes) {
    // makeImage leaves the buffer empty and PROZTYP set to `processor`; the load below brings the
    // saved bytes back.
    const std::string path = makeImage(processor, 0, bytes);
    ASSERT_EQ(RWFiles::LOADFILE(path, RWFiles::INTSTHEX), "");
  }
  // The ASSERT ends only this helper, not the calling test, which goes on with the failure
  // recorded.
  void openLink() {
    ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
    ASSERT_TRUE(progrout::TESTPROGRAMMERREADY());
  }
  // The buffer as it stands, to compare before and after.
  struct Buffer {
    // The defaulted comparison covers every member, so a changed address, flag or info text counts
    // as much as a changed byte.
    int32_t start, stop, first;
    bool chipData;
    std::string info;
    std::vector<uint8_t> bytes;
    bool operator==(const Buffer&) const = default;
  };
  static Buffer buffer() {
    Buffer b{MemRout::MEMSTARTADR, MemRout::MEMSTOPADR, MemRout::FIRSTDATADR, MemRout::bufferHoldsChipData,
             MemRout::DATAINFO, {}};
    // Copies from address 0, not from the start address, and stops at 0x3FFFF at the latest, which
    // bounds the copy at 262144 bytes.
    for (int32_t a = 0; a <= std::min(MemRout::MEMSTOPADR, 0x3FFFF); ++a) b.bytes.push_back(uint8_t(MemRout::READBYTE(a)));
    return b;
  }
};

// ---- Reads that never cost the buffer -----------------------------------------------------------

enum class ReadEnd { Cancel, ProgrammerLost, LargerChipRefused };

struct KeepCase {
  const char* name;
  ReadEnd end;
  int firmware;
  const char* line;  // the result line (German)
  const char* cause;  // a part of the second line
};

class ReadKeepsTheBufferTest : public OutcomeTest, public ::testing::WithParamInterface<KeepCase> {};

// The chip is an ATMEGA 128 in all cases, while the buffer holds a shorter ATMEGA 8 image of
// 0x1800 bytes. Each case then ends the read differently, and the snapshot taken before must still
// match.
TEST_P(ReadKeepsTheBufferTest, TheBufferHoldsWhatItHeldBefore) {
  const KeepCase& c = GetParam();
  // The options are built here because startSim has no parameter for faults.
  sim::Options o;
  o.processor = kAtmega128;
  o.firmwareVersion = c.firmware;
  if (c.end == ReadEnd::ProgrammerLost) o.faults.silentAfter = 3000;
  simulator = std::make_unique<sim::Simulator>(o);
  link->sim = simulator.get();
  ComRt::CREATECOM();
  // The pattern is shifted by 5 so that chip and image differ: at 0x100 the image has 14 and the
  // chip 49. Chip bytes that slipped into the buffer would therefore show in the comparison.
  for (size_t a = 0; a < 0x2000; ++a) simulator->target().flash[a] = uint8_t(patternByte(int32_t(a) + 5));
  putInfoBlock(simulator->target().flash, kAtmega128);
  loadFile(kAtmega8, 0x1800);
  // A chip read earlier and not saved is the hardest case: it exists nowhere else.
  MemRout::bufferHoldsChipData = true;
  // Taken after the flag is set, so the comparison also proves that the buffer still counts as an
  // unsaved chip copy.
  const Buffer before = buffer();
  openLink();
  TFReadAvr& dlg = dialogs.ReadAvr;
  if (c.end == ReadEnd::Cancel) {
    CoTypVar::PROZTYP = kAtmega128;
    scriptedUi.onProcessEvents = [&] {
      // Cancelling from inside the running read, once the bar has reached 0x1000, makes sure that
      // part of the chip has already been read.
      if (dlg.RUNNING && dlg.VerifyBar.position >= 0x1000) dlg.BTNCANCELCLICK();
    };
  } else if (c.end == ReadEnd::ProgrammerLost) {
    // LargerChipRefused has no branch: PROZTYP stays at ATMEGA 8 from loadFile, so 8192 bytes are
    // read from a chip whose block names ATMEGA 128.
    CoTypVar::PROZTYP = kAtmega128;
  }
  // The second answer matters only for LargerChipRefused; in the other cases the selected
  // processor matches the block.
  scriptedUi.answers = {Button::Yes, Button::No};  // read over the chip copy: yes; use the data: no

  dlg.FORMSHOW();
  dlg.STARTVERIFYCLICK();

  EXPECT_FALSE(dlg.LASTRUNOK);
  EXPECT_EQ(dlg.LInfo.caption, c.line);
  EXPECT_THAT(dlg.LCause.caption, HasSubstr(c.cause));
  EXPECT_TRUE(dlg.LCause.visible);
  EXPECT_TRUE(buffer() == before);
}

// Cancel runs with firmware 43 and 50, because the reads go byte by byte or in blocks depending on
// the version.
INSTANTIATE_TEST_SUITE_P(
    Ends, ReadKeepsTheBufferTest,
    ::testing::Values(KeepCase{"CancelBlocks", ReadEnd::Cancel, 50, "Einlesen abgebrochen !!!", "Bytes gelesen"},
                      KeepCase{"CancelBytes", ReadEnd::Cancel, 43, "Einlesen abgebrochen !!!", "Bytes gelesen"},
                      KeepCase{"ProgrammerLost", ReadEnd::ProgrammerLost, 50, "Fehler beim Einlesen der Daten",
                               "der Puffer behält seine Daten"},
                      KeepCase{"LargerChipRefused", ReadEnd::LargerChipRefused, 50,
                               "Gelesene Daten nicht in den Puffer übernommen !!!",
                               "Nur 8192 Bytes wurden gelesen (Prozessor ATMEGA 8), aber der Info-Block der Daten "
                               "nennt ATMEGA 128 mit 131072 Bytes"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(OutcomeTest, ReadingOverAnUnsavedChipCopyAsksFirst) {
  startSim(kAtmega8);
  loadFile(kAtmega8, 0x800);
  MemRout::bufferHoldsChipData = true;
  const Buffer before = buffer();
  openLink();
  scriptedUi.answers = {Button::No};
  dialogs.ReadAvr.STARTVERIFYCLICK();
  ASSERT_EQ(scriptedUi.messages.size(), 1U);
  // No is the default, so a hasty Return does not give up the unsaved copy.
  EXPECT_EQ(scriptedUi.messages[0].defaultButton, Button::No);
  EXPECT_TRUE(buffer() == before);
  EXPECT_EQ(dialogs.ReadAvr.LInfo.caption, "Noch nicht eingelesen !!");

  scriptedUi.answers = {Button::Yes};
  dialogs.ReadAvr.STARTVERIFYCLICK();
  EXPECT_TRUE(dialogs.ReadAvr.LASTRUNOK);
  // 8192 bytes from address 0 end at 8191, past the 0x800 bytes loaded before.
  EXPECT_EQ(MemRout::MEMSTOPADR, 8191);
}

TEST_F(OutcomeTest, DataOfALargerChipAreTakenOnlyWhenTheUserSaysSoAndTheLineSaysHowMuch) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  startSim(kAtmega128);
  // The pattern fills 0x3000 bytes, more than the 8192 that an ATMEGA 8 read covers, so the chip
  // really holds data that the read leaves out.
  for (size_t a = 0; a < 0x3000; ++a) simulator->target().flash[a] = uint8_t(patternByte(int32_t(a)));
  putInfoBlock(simulator->target().flash, kAtmega128);
  CoTypVar::PROZTYP = kAtmega8;
  openLink();
  // One answer is enough: the buffer holds no unsaved chip copy here, so only the question about
  // the larger chip comes up.
  scriptedUi.answers = {Button::Yes};
  dialogs.ReadAvr.STARTVERIFYCLICK();
  ASSERT_EQ(scriptedUi.messages.size(), 1U);
  EXPECT_EQ(scriptedUi.messages[0].kind, MsgKind::Warning);
  EXPECT_THAT(scriptedUi.messages[0].text, HasSubstr("Use the 8192 bytes read anyway ?"));
  EXPECT_TRUE(dialogs.ReadAvr.LASTRUNOK);
  EXPECT_EQ(dialogs.ReadAvr.LInfo.caption, "All Data and buffer moved !!!");
  // The cause line appears after a successful run too, as the lasting note that the data are only
  // a part.
  EXPECT_THAT(dialogs.ReadAvr.LCause.caption,
              StartsWith("Only 8192 bytes were read (processor ATMEGA 8), but the information block of the data "
                         "names ATMEGA 128 with 131072 bytes"));
  EXPECT_EQ(MemRout::MEMSTOPADR, 8191);
  EXPECT_TRUE(MemRout::bufferHoldsChipData);
}

// ---- A dialog shown again is not run yet ---------------------------------------------------------

TEST_F(OutcomeTest, DialogsShownAgainShowNoEarlierResult) {
  startSim(kAtmega8);
  openLink();
  dialogs.ReadAvr.STARTVERIFYCLICK();
  ASSERT_TRUE(dialogs.ReadAvr.LASTRUNOK);
  dialogs.ReadAvr.FORMSHOW();
  EXPECT_EQ(dialogs.ReadAvr.LInfo.caption, "Noch nicht eingelesen !!");
  EXPECT_EQ(dialogs.ReadAvr.VerifyBar.position, 0);

  // A failed programming run, then the dialog shown again.
  makeImage(kAtmega8, 0, 0x400);
  // Without erase, cells already 0x00 stay so: the verify finds the first difference at 0.
  dialogs.ProgAvr.ChErase.checked = false;
  // The image starts with patternByte(0) = 0x01, and programming without erase cannot set that bit
  // again, so the cell stays 0x00 and the verify has to fail.
  std::fill(simulator->target().flash.begin(), simulator->target().flash.end(), uint8_t{0});
  dialogs.ProgAvr.ChVerify.checked = true;
  dialogs.ProgAvr.BTNPROGAVRCLICK();
  ASSERT_FALSE(dialogs.ProgAvr.LASTRUNOK);
  ASSERT_TRUE(dialogs.ProgAvr.LCause.visible);
  // The asserts above made sure that a failure was on display, so the empty line and the hidden
  // cause are the work of this call.
  dialogs.ProgAvr.FORMSHOW();
  EXPECT_EQ(dialogs.ProgAvr.LInfo.caption, "");
  EXPECT_FALSE(dialogs.ProgAvr.LCause.visible);
  EXPECT_EQ(dialogs.ProgAvr.ProgBar.position, 0);
}

// ---- Causes under the result line ---------------------------------------------------------------

class CauseTest : public OutcomeTest, public ::testing::WithParamInterface<int> {};

// The parameter is the firmware version. Chip and buffer get the same 0x400 bytes, then three chip
// bytes are changed.
TEST_P(CauseTest, AFailedCompareNamesTheFirstDifferenceAndTheCount) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  sim::Simulator& s = startSim(kAtmega8, GetParam());
  for (int32_t a = 0; a < 0x400; ++a) s.target().flash[size_t(a)] = uint8_t(patternByte(a));
  for (int32_t a = 0; a < 0x400; ++a) MemRout::WRITEBYTE(a, patternByte(a));
  s.target().flash[0x123] ^= 0x80;
  s.target().flash[0x200] ^= 0x01;
  // 0x3FF is the last byte of the data, so the count reaches 3 only if the compare goes on to the
  // very end after the first difference.
  s.target().flash[0x3FF] ^= 0x10;
  openLink();
  dialogs.VerifyAvr.FORMSHOW();
  dialogs.VerifyAvr.STARTVERIFYCLICK();
  EXPECT_EQ(dialogs.VerifyAvr.LInfo.caption, "Compare error !!! (Lock-Bits ?!?!)");
  char expected[128];
  // With patternByte(0x123) = 0x03 the line reads "expected 0x03, read 0x83".
  std::snprintf(expected, sizeof expected, "first difference at 0x000123: expected 0x%02X, read 0x%02X; 3 bytes differ",
                patternByte(0x123), patternByte(0x123) ^ 0x80);
  EXPECT_EQ(dialogs.VerifyAvr.LCause.caption, expected);
  EXPECT_TRUE(dialogs.VerifyAvr.LCause.visible);
  dialogs.VerifyAvr.FORMSHOW();
  EXPECT_FALSE(dialogs.VerifyAvr.LCause.visible);
}

// The link is not opened beforehand; the programming run does that itself.
TEST_P(CauseTest, AProgrammingRunNamesWhereTheProgrammerWasLost) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  sim::Options o;
  o.processor = kAtmega8;
  o.firmwareVersion = GetParam();
  o.faults.silentAfter = 1500;
  simulator = std::make_unique<sim::Simulator>(o);
  link->sim = simulator.get();
  ComRt::CREATECOM();
  makeImage(kAtmega8, 0, 0x1000);
  TProgAvr& dlg = dialogs.ProgAvr;
  dlg.BTNPROGAVRCLICK();
  EXPECT_EQ(dlg.LInfo.caption, "Programing error / programming canceled !!!");
  // Where the answers stop depends on the firmware, so the expected text is built from the
  // dialog's own LOSTADR, which must not be negative before it is printed as unsigned.
  ASSERT_GE(dlg.LOSTADR, 0);
  char expected[96];
  std::snprintf(expected, sizeof expected, "no answer from the programmer (lost at page 0x%06X)", unsigned(dlg.LOSTADR));
  EXPECT_EQ(dlg.LCause.caption, expected);
}

TEST_P(CauseTest, TheVerifyOfAProgrammingRunCanBeCancelledAndSaysSo) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  startSim(kAtmega8, GetParam());
  makeImage(kAtmega8, 0, 0x1000);
  TProgAvr& dlg = dialogs.ProgAvr;
  dlg.ChVerify.checked = true;
  bool cancelOffered = false;
  scriptedUi.onProcessEvents = [&] {
    // The caption limits the cancel to the verify, as the bar also moves while programming.
    // PROGESC keeps later event rounds from clicking again.
    if (dlg.LInfo.caption == "Compare data ..." && dlg.ProgBar.position >= 0x400 && !dlg.PROGESC) {
      cancelOffered = dlg.BtnProgCancel.visible;
      dlg.BTNPROGCANCELCLICK();
    }
  };
  dlg.BTNPROGAVRCLICK();
  EXPECT_TRUE(cancelOffered);
  EXPECT_FALSE(dlg.LASTRUNOK);
  EXPECT_EQ(dlg.LInfo.caption, "Programing error / programming canceled !!!");
  // The prefix accepts 0x000400 to 0x0004FF, which leaves room for the different step sizes of the
  // two firmware versions.
  EXPECT_THAT(dlg.LCause.caption, StartsWith("cancelled by the user while checking, at 0x0004"));
  EXPECT_FALSE(dlg.BtnProgCancel.visible);
}

INSTANTIATE_TEST_SUITE_P(ByteAndBlockReads, CauseTest, ::testing::Values(43, 50));

}  // namespace
}  // namespace vardo::test
