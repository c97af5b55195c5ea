// SPDX-License-Identifier: GPL-3.0-or-later
#include "slots/TFFlashSave.h"

#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "slots/SlotImage.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vardo {

namespace FlSave {

// Runs the two long programmer tasks, storing the image in a slot and erasing the whole storage,
// on the calling thread behind a window that is not modal. SENDDATAINFLASH checks its
// preconditions and hands over to SENDVARDO, which erases, streams header and buffer through one
// BlockWriter, and then has the result tested. ERASEDATAINFLASH walks the 16 sectors instead. A
// cancel can arrive only while processEvents runs: the button handler then sets ABBRUCHFLG, which
// the loops poll. Sector numbers depend on the scheme last sent with SENDPRFILEANZ, so that call
// must come before SENDFLASHSECT.
bool ABBRUCHFLG = false;

namespace {

// The German text is the lookup key. A literal passed to LKORR must match its entry letter for
// letter, "druecken" and "loeschen" included, or it stays German.
constexpr TextPair kMessages[] = {
    {"Fehler beim Übertragen der Daten aufgetreten", "Error during data transfer"},
    {"Prog.-Flash ....   bitte keine Vardo-Taste druecken !!!",
     "Prog.-Flash ....   please press no key on Vardo !!!"},
    {"Keine Daten im Speicher --> Datei öffnen", "Error : No data in PC-RAM --> Open file"},
    {"Funktion nur für Vardo", "Function only for Vardo"},
    {"Daten in Programmer übertragen", "Tranfere data to programmer"},
    {"Vardo-Speicher loeschen", "Erase flash of Vardo"},
    {"Flash prüfen ....", "Check Flash ...."},
};

constexpr CaptionRow kCaptions[] = {
    {"TFFlashSave", "Daten zum Programmer senden", "Transfer data to programmer"},
    {"LDiP", "Daten in Programmer übertragen", "Send data to programmer"},
    {"BtnAbbrechen", "Abbrechen", "Cancel"},
};

}  // namespace

TextTable messages() { return kMessages; }
CaptionTable captions() { return kCaptions; }
std::string LKORR(const std::string& text) { return translateOrKeep(kMessages, text); }
void resetState() { ABBRUCHFLG = false; }

}  // namespace FlSave

namespace {

using namespace progrout;

// Addresses are computed in 64 bits but the progress bar holds 32: negative values become 0, and
// larger ones stop at 2147483647.
int32_t clampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

// Collects the bytes of a slot into 32-byte blocks and writes every full block.
class BlockWriter {
 public:
  enum class Result { Added, Written, Failed };

  // The byte that fills the block triggers the write. fill_ goes back to 0 before it, so the next
  // byte starts a new block even after a failure. There is no flush: a partly filled block stays
  // in memory.
  Result append(int32_t b) {
    block_[size_t(fill_++)] = b & 0xFF;
    if (fill_ < static_cast<int>(block_.size())) return Result::Added;
    fill_ = 0;
    return WRITEVARDOBYTEINFLASH(block_) ? Result::Written : Result::Failed;
  }

 private:
  TDATARY block_{};
  int fill_ = 0;
};

}  // namespace

void TFFlashSave::SETLANGUAGE(int32_t L) {
  // A caption that is not found leaves the present text standing.
  if (auto c = findCaption(FlSave::captions(), "TFFlashSave", L)) caption = *c;
  if (auto c = findCaption(FlSave::captions(), "LDiP", L)) LDiP = *c;
  if (auto c = findCaption(FlSave::captions(), "BtnAbbrechen", L)) BtnAbbrechen = *c;
}

void TFFlashSave::BTNABBRECHENCLICK() { FlSave::ABBRUCHFLG = true; }

void TFFlashSave::processEvents() {
  // The view takes over the new state first, so that the repaint handled next already shows it.
  ui().refresh(*this);
  ui().processEvents();
}

void TFFlashSave::halfWayToMax() {
  // The remaining distance is halved and rounded down: with max 1100 and position 940 the bar goes
  // to 1020, then to 1060. A distance of 1 goes straight to max.
  SendBar.position = SendBar.max - (SendBar.max - SendBar.position) / 2;
}

bool TFFlashSave::SENDDATAINFLASH(int32_t FLNR) {
  // Widening before the addition keeps the largest address from overflowing. A last address of 4
  // gives 5 and is refused; 5 is the smallest accepted.
  if (int64_t(MemRout::MEMSTOPADR) + 1 <= 5) {
    ui().messageBox(MsgKind::Error, FlSave::LKORR("Keine Daten im Speicher --> Datei öffnen"), Buttons::Ok);
    return false;
  }
  // Cleared before the window appears, so that a cancel from an earlier run cannot stop this one.
  FlSave::ABBRUCHFLG = false;
  SendBar.position = 0;
  LDiP = FlSave::LKORR("Daten in Programmer übertragen");
  LStatus = "---";
  ui().showWindow(*this, false);
  processEvents();
  // Only the programmer's own firmware takes images; a slot beyond the programmer's scheme does
  // not exist and would address sectors of other slots (or none at all).
  const bool slotExists = FLNR >= 1 && FLNR <= PGFILEANZ;
  // The result is kept rather than returned at once, so that the window is hidden on failure and
  // cancel too.
  const bool result = PROGRTYP == VARDO && slotExists && SENDVARDO(FLNR);
  ui().hideWindow(*this);
  return result;
}

bool TFFlashSave::SENDVARDO(int32_t FLNR) {
  CoTypVar::APPENDLOGFILE("SendVardo :  ", FLNR);
  const int32_t slot = FLNR - 1;
  const bool fourSlots = PGFILEANZ == 4;

  // Erase in the 16-slot scheme, where every sector has its own number.
  SENDPRFILEANZ(16);
  // With four slots each one covers four sectors: FLNR 3 gives slot 2, so sector 8 here and 9 to
  // 11 in the loop below. Otherwise a slot is one sector with the same number.
  SENDFLASHSECT(fourSlots ? slot * 4 : slot);
  LStatus = "Erase ....";
  processEvents();
  ComRt::DELAYMS(10);
  CLRFLASHSEKTOR();
  if (fourSlots) {
    for (int32_t k = 1; k <= 3; ++k) {
      SENDFLASHSECT(slot * 4 + k);
      CLRFLASHSEKTOR();
    }
  }

  // Write in the scheme in force.
  SENDPRFILEANZ(PGFILEANZ);
  SENDFLASHSECT(slot);
  LStatus = FlSave::LKORR("Prog.-Flash ....   bitte keine Vardo-Taste druecken !!!");
  processEvents();
  ComRt::DELAYMS(100);
  RESETFLASHPROG();

  const FlSave::SlotHeader header = FlSave::slotHeader();
  SENDFLASHSECT(slot);
  // One writer serves header and data, so the data continues in the block where the header
  // stopped.
  BlockWriter writer;
  for (uint8_t b : header) {
    if (writer.append(b) == BlockWriter::Result::Failed) return false;
  }

  // The extra tenth leaves the bar room for the test after the transfer: a last address of 949
  // gives 1000 + 100 = 1100.
  const int64_t barMax = int64_t(MemRout::MEMSTOPADR) + 51 + (int64_t(MemRout::MEMSTOPADR) + 51) / 10;
  SendBar.min = 0;
  SendBar.max = clampToInt32(barMax);
  processEvents();

  const int64_t msa = FlSave::lastStreamedAddress();
  for (int64_t a = 0; a <= msa; ++a) {
    // Addresses above MAXRAMMEM are sent as 0 instead of being read from the buffer.
    const int32_t b = a <= MemRout::MAXRAMMEM ? MemRout::READBYTE(static_cast<int32_t>(a)) : 0;
    const auto r = writer.append(b);
    if (r == BlockWriter::Result::Failed) return false;
    // Drawing and event handling happen once per full block, not per byte, so a cancel click is
    // noticed at the next block written.
    if (r == BlockWriter::Result::Written) {
      SendBar.position = clampToInt32(a);
      processEvents();
    }
    // Leaving here skips PROGFLASHPAGEREST and the test, and the slot's former content is already
    // erased.
    if (FlSave::ABBRUCHFLG) return false;
  }

  if (!PROGFLASHPAGEREST()) {
    ui().messageBox(MsgKind::Error,
                    CoVarStd::LANGUAGE == CoVarStd::ENGLISH ? "ProgFlashPageRest did not work"
                                                            : "ProgFlashPageRest hat nicht funktioniert",
                    Buttons::Ok);
    return false;
  }

  ComRt::DELAYMS(300);
  halfWayToMax();
  LStatus = FlSave::LKORR("Flash prüfen ....");
  processEvents();
  ComRt::DELAYMS(300);
  SENDFLASHSECT(slot);
  RESETFLASHPROG();
  halfWayToMax();
  processEvents();

  if (!TESTFLASH(slot)) {
    CoTypVar::APPENDLOGFILE("TestFlashError", 0);
    return false;
  }
  SendBar.position = SendBar.max;
  processEvents();
  ComRt::DELAYMS(300);
  CoTypVar::APPENDLOGFILE("SendVardo Ende", 0);
  return true;
}

bool TFFlashSave::ERASEVARDO2FLASH(int32_t sector) {
  SENDFLASHSECT(sector - 1);
  // A negative result means no answer. It is stored so that the wait and the reset below also
  // follow a failed erase.
  const bool answered = CLRFLASHSEKTOR() >= 0;
  ComRt::DELAYMS(100);
  RESETFLASHPROG();
  return answered;
}

bool TFFlashSave::ERASEDATAINFLASH() {
  if (PROGRTYP != VARDO) {
    ui().messageBox(MsgKind::Error, FlSave::LKORR("Funktion nur für Vardo"), Buttons::Ok);
    return false;
  }
  if (!CONFIRMVERSIONS()) {
    ui().messageBox(MsgKind::Error, FlSave::LKORR("Fehler beim Übertragen der Daten aufgetreten"), Buttons::Ok);
    return false;
  }
  FlSave::ABBRUCHFLG = false;
  SendBar = {0, 16, 0};
  LDiP = FlSave::LKORR("Vardo-Speicher loeschen");
  LStatus = "Erase ....";
  ui().showWindow(*this, false);
  processEvents();
  SENDPRFILEANZ(16);
  // A cancel skips the sectors still to come; the bar still runs to the end. A programmer that
  // does not answer a sector's erase in its time is given up on: waiting out the erase time of
  // every sector left would keep the command for minutes.
  bool answered = true;
  for (int32_t i = 1; i <= 16; ++i) {
    SendBar.position = i;
    processEvents();
    if (!FlSave::ABBRUCHFLG && answered) answered = ERASEVARDO2FLASH(i);
  }
  // Back from the 16-sector scheme of the erase to the one in force, whether the loop was
  // cancelled, failed or finished.
  SENDPRFILEANZ(PGFILEANZ);
  ui().hideWindow(*this);
  return answered;
}

}  // namespace vardo
