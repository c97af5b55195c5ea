// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TFReadAvr.h"

#include "avr/ChipWalk.h"
#include "avr/ProgTexts.h"
#include "buffer/MemRout.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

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
  }
}

void TFReadAvr::STARTVERIFYCLICK() {
  if (RUNNING) return;
  avr::setRunning(true, RUNNING, StartVerify, BtnOK, BtnCancel);
  CANCELFLG = false;
  readBack();
  avr::setRunning(false, RUNNING, StartVerify, BtnOK, BtnCancel);
  ui().refresh(*this);
}

void TFReadAvr::readBack() {
  LASTRUNOK = false;
  LInfo.background = colours::Default;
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
  bool ok = inProgMode;
  if (inProgMode) {
    MemRout::CLEARMEM();
    ok = avr::walkChip(*this, VerifyBar, chipBytes - 1, [&](int32_t adr, int32_t value) {
      if (CANCELFLG) return false;
      if (value < 0) {
        ++missed;
        return ++missesInARow < kMaxMissesInARow;
      }
      missesInARow = 0;
      MemRout::WRITEBYTE(adr, value);
      return true;
    });
  }
  // A byte that never came leaves a hole in the copy: the buffer is not the chip's content.
  LASTRUNOK = ok && missed == 0 && !CANCELFLG;
  // The buffer's information block is the chip's now (or none): the previous file's title and
  // version must not stand for it.
  if (inProgMode) MemRout::GETDATAINFO();
  // Only a whole copy is kept from being replaced by the current file (a failed run that cleared
  // the buffer has taken the mark back).
  if (LASTRUNOK) MemRout::bufferHoldsChipData = true;
  if (CANCELFLG) {
    result_ = Result::Cancelled;
  } else if (!LASTRUNOK) {
    result_ = Result::Failed;
  } else {
    // Nothing but 0xFF: an erased chip, or one whose lock bits hide its content.
    result_ = MemRout::FIRSTDATADR == MemRout::NOADR ? Result::OnlyEmptyBytes : Result::Done;
  }
  showResult();
}

void TFReadAvr::BTNOKCLICK() {
  if (RUNNING) return;
  ui().hideWindow(*this);
}

}  // namespace vardo
