// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TFReadAvr.h"

#include "avr/ChipWalk.h"
#include "avr/ProgTexts.h"
#include "buffer/MemRout.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

#include <algorithm>

namespace vardo {
namespace {

bool english() { return CoVarStd::LANGUAGE == CoVarStd::ENGLISH; }

// Byte reads in a row without an answer after which the programmer counts as gone: without this
// limit a silent programmer would keep a 128 KiB read-back busy for hours (500 ms per byte).
constexpr int kMaxMissesInARow = 8;

}  // namespace

void TFReadAvr::FORMSHOW() {
  Caption = english() ? "Read back AVR" : "AVR  zuruecklesen";
  StartVerify.caption = english() ? "Read" : "Einlesen";
  BtnCancel.caption = english() ? "Cancel" : "Abbrechen";
  result_ = Result::NotRead;
  VerifyBar.position = 0;
  LInfo.background = colours::Default;
  LCause.caption.clear();
  LCause.visible = false;
  showResult();
  ui().refresh(*this);
}

void TFReadAvr::showResult() {
  switch (result_) {
    case Result::NotRead:
      LInfo.caption = english() ? "Not read yet !!" : "Noch nicht eingelesen !!";
      break;
    case Result::UnknownProcessor:
      LInfo.caption = Prog::unknownProcessorText(refusedProcessor_);
      break;
    case Result::Done:
      LInfo.caption = english() ? "All Data and buffer moved !!!" : "Daten in Puffer uebertragen !!!";
      break;
    case Result::OnlyEmptyBytes:
      LInfo.caption = english() ? "The chip returned only empty bytes: it is blank or read-protected (lock bits)"
                                : "Der Prozessor lieferte nur leere Bytes: er ist leer oder gegen Auslesen "
                                  "geschützt (Lock-Bits)";
      break;
    case Result::Failed:
      LInfo.caption = english() ? "Error during read data" : "Fehler beim Einlesen der Daten";
      break;
    case Result::Cancelled:
      LInfo.caption = english() ? "Reading cancelled !!!" : "Einlesen abgebrochen !!!";
      break;
    case Result::NotTaken:
      LInfo.caption = english() ? "Data read not taken into the buffer !!!" : "Gelesene Daten nicht in den Puffer übernommen !!!";
      break;
  }
}

bool TFReadAvr::replaceUnsavedChipData() {
  const std::string text =
      english() ? "The buffer holds data read from a chip that have not been saved.\n\nA read that succeeds "
                  "replaces them. Read the chip anyway ?"
                : "Der Puffer enthält aus einem Prozessor gelesene Daten, die nicht gespeichert sind.\n\nEin "
                  "erfolgreiches Einlesen ersetzt sie. Trotzdem einlesen ?";
  return ui().question(MsgKind::Confirmation, text, Buttons::YesNo, Button::No) == Button::Yes;
}

std::string TFReadAvr::mismatchText(int32_t chipBytes) const {
  // The programmer has no command that names the chip; the information block of what was read
  // is the one sign of another chip. A chip larger than the one set was read only in part.
  const int32_t named = MemRout::PROZNUMMER;
  if (named <= 0 || named == CoTypVar::PROZTYP) return {};
  const int32_t namedBytes = CoTypVar::GETPROZSIZEINBYTE(named);
  if (namedBytes <= chipBytes) return {};
  const std::string set = CoTypVar::GETPROZNAME(CoTypVar::PROZTYP);
  const std::string name = CoTypVar::GETPROZNAME(named);
  const std::string read = std::to_string(chipBytes);
  const std::string size = std::to_string(namedBytes);
  if (english()) {
    return "Only " + read + " bytes were read (processor " + set + "), but the information block of the data names " +
           name + " with " + size + " bytes: the chip may hold more. Set the processor to " + name +
           " and read again.";
  }
  return "Nur " + read + " Bytes wurden gelesen (Prozessor " + set + "), aber der Info-Block der Daten nennt " + name +
         " mit " + size + " Bytes: der Chip kann mehr enthalten. Prozessor " + name + " einstellen und neu einlesen.";
}

void TFReadAvr::STARTVERIFYCLICK() {
  if (RUNNING) return;
  if (MemRout::bufferHoldsChipData && !replaceUnsavedChipData()) return;
  avr::setRunning(true, RUNNING, StartVerify, BtnOK, BtnCancel);
  CANCELFLG = false;
  readBack();
  avr::setRunning(false, RUNNING, StartVerify, BtnOK, BtnCancel);
  ui().refresh(*this);
}

void TFReadAvr::readBack() {
  LASTRUNOK = false;
  LInfo.background = colours::Default;
  LCause.caption.clear();
  LCause.visible = false;
  VerifyBar.position = 0;
  LInfo.caption = english() ? "Reading ...." : "Einlesen läuft ....";
  ui().refresh(*this);
  ui().processEvents();

  const int32_t chipBytes = CoTypVar::GETPROZSIZEINBYTE(CoTypVar::PROZTYP);
  if (chipBytes <= 0) {
    // Nothing to read: the buffer keeps what it holds.
    result_ = Result::UnknownProcessor;
    refusedProcessor_ = CoTypVar::PROZTYP;
    showResult();
    LInfo.background = colours::Red;
    return;
  }

  // A target that does not enter programming mode would only give time-outs; the buffer then
  // keeps the image it holds.
  const bool inProgMode = progrout::INITPROGMODE();
  int32_t missed = 0;
  int32_t missesInARow = 0;
  int32_t reached = 0;
  bool ok = inProgMode;
  // What the buffer held: a read that does not get the whole chip puts it back, so that a cancel
  // or a lost programmer never costs the image (or an earlier chip's copy).
  const MemRout::BufferCopy before = MemRout::copyBuffer();
  if (inProgMode) {
    MemRout::CLEARMEM();
    ok = avr::walkChip(*this, VerifyBar, chipBytes - 1, [&](int32_t adr, int32_t value) {
      if (CANCELFLG) return false;
      if (value < 0) {
        ++missed;
        return ++missesInARow < kMaxMissesInARow;
      }
      missesInARow = 0;
      reached = adr + 1;
      MemRout::WRITEBYTE(adr, value);
      return true;
    });
  }
  // A byte that never came leaves a hole in the copy: the buffer is not the chip's content.
  LASTRUNOK = ok && missed == 0 && !CANCELFLG;
  if (!LASTRUNOK) {
    MemRout::restoreBuffer(before);
    result_ = CANCELFLG ? Result::Cancelled : Result::Failed;
    showResult();
    const std::string got = std::to_string(std::min(reached, chipBytes)) + (english() ? " of " : " von ") +
                            std::to_string(chipBytes);
    LCause.caption = !inProgMode ? Prog::LKORR("Keine Verbindung um AVR-Prozessor")
                     : english() ? got + " bytes read; the buffer keeps what it held"
                                 : got + " Bytes gelesen; der Puffer behält seine Daten";
    LCause.visible = true;
    return;
  }
  // The buffer's information block is the chip's now (or none): the previous file's title and
  // version must not stand for it.
  MemRout::GETDATAINFO();
  if (const std::string mismatch = mismatchText(chipBytes); !mismatch.empty()) {
    LCause.caption = mismatch;
    LCause.visible = true;
    const std::string question = mismatch + (english() ? "\n\nUse the " + std::to_string(chipBytes) + " bytes read anyway ?"
                                                       : "\n\nDie " + std::to_string(chipBytes) +
                                                             " gelesenen Bytes trotzdem verwenden ?");
    if (ui().question(MsgKind::Warning, question, Buttons::YesNo, Button::No) != Button::Yes) {
      MemRout::restoreBuffer(before);
      LASTRUNOK = false;
      result_ = Result::NotTaken;
      showResult();
      LInfo.background = colours::Red;
      return;
    }
  }
  MemRout::bufferHoldsChipData = true;
  // Nothing but 0xFF: an erased chip, or one whose lock bits hide its content.
  result_ = MemRout::FIRSTDATADR == MemRout::NOADR ? Result::OnlyEmptyBytes : Result::Done;
  showResult();
}

void TFReadAvr::BTNOKCLICK() {
  if (RUNNING) return;
  ui().hideWindow(*this);
}

}  // namespace vardo
