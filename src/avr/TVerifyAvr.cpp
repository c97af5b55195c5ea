// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TVerifyAvr.h"

#include "avr/ChipWalk.h"
#include "avr/ProgTexts.h"
#include "buffer/MemRout.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

namespace vardo {
namespace {

// Asked anew for each text, so a language change takes effect at the next one; every setting other
// than ENGLISH gives German.
bool english() { return CoVarStd::LANGUAGE == CoVarStd::ENGLISH; }

}  // namespace

// Clears what an earlier compare left on the screen. The result fields such as LASTRUNOK keep
// their values until compare() resets them.
void TVerifyAvr::FORMSHOW() {
  Caption = english() ? "Compare AVR with buffer" : "AVR mit Puffer vergleichen";
  BtnCancel.caption = english() ? "Cancel" : "Abbrechen";
  VerifyBar.position = 0;
  LInfo.background = colours::Default;
  LCause.caption.clear();
  LCause.visible = false;
  LInfo.caption = english() ? "AVR not checked --> click check"
                            : "AVR noch nicht geprueft --> Pruefen anklicken";
  StartVerify.caption = english() ? "Check" : "Pruefen";
  ui().refresh(*this);
}

// compare() lets events through, so a second click can arrive while it works; RUNNING turns it
// away. All returns of compare() lead back here, where the buttons are released.
void TVerifyAvr::STARTVERIFYCLICK() {
  if (RUNNING) return;
  avr::setRunning(true, RUNNING, StartVerify, BtnOK, BtnCancel);
  CANCELFLG = false;
  compare();
  avr::setRunning(false, RUNNING, StartVerify, BtnOK, BtnCancel);
  ui().refresh(*this);
}

void TVerifyAvr::compare() {
  LASTRUNOK = false;
  FIRSTDIFF = {};
  DIFFCOUNT = {};
  // -1 means the chip was not touched; 0 means the walk began; later it is the address after the
  // last one handled.
  REACHED = -1;
  LInfo.background = colours::Default;
  LCause.caption.clear();
  LCause.visible = false;
  LInfo.caption = "Test  ....";
  ui().refresh(*this);
  ui().processEvents();

  const int32_t chipBytes = CoTypVar::GETPROZSIZEINBYTE(CoTypVar::PROZTYP);
  // An image the chip cannot hold would be compared only up to the chip's end and found "equal".
  std::string refusal;
  if (chipBytes <= 0) {
    refusal = Prog::unknownProcessorText(CoTypVar::PROZTYP);
  } else if (MemRout::MEMSTOPADR > chipBytes - 1) {
    refusal = Prog::imageTooLargeText(MemRout::MEMSTOPADR + 1, chipBytes,
                                      CoTypVar::GETPROZNAME(CoTypVar::PROZTYP));
  }
  if (!refusal.empty()) {
    LInfo.caption = refusal;
    LInfo.background = colours::Red;
    return;
  }

  // The result is not evaluated: a target that does not answer shows up as read errors.
  (void)progrout::INITPROGMODE();
  int32_t stop = chipBytes - 1;
  if (MemRout::MEMSTOPADR < stop) stop = MemRout::MEMSTOPADR;
  // The value stays an int32_t: cut to a byte, a -1 for no answer would become 0xFF and match an
  // erased byte.
  const auto equal = [](int32_t adr, int32_t value) { return value == MemRout::READBYTE(adr); };
  REACHED = 0;
  // Cancel is tested before the comparison, so a cancelled compare records no difference for that
  // address.
  const auto compareAt = [this, &equal](int32_t adr, int32_t value) {
    REACHED = adr + 1;
    if (CANCELFLG) return false;
    if (equal(adr, value)) return true;
    if (FIRSTDIFF.adr < 0) FIRSTDIFF = {adr, MemRout::READBYTE(adr), value};
    return false;
  };
  const bool ok = avr::walkChip(*this, VerifyBar, stop, compareAt, equal);
  LASTRUNOK = ok;
  // Cancel comes first, so it is not reported as a compare error and gets no cause line.
  if (CANCELFLG) {
    LInfo.caption = english() ? "Compare cancelled !!!" : "Vergleich abgebrochen !!!";
  } else if (ok) {
    LInfo.caption = english() ? "Data and buffer are equal !!!"
                              : "Daten stimmen mit Puffer ueberein !!!";
  } else {
    LInfo.caption = english() ? "Compare error !!! (Lock-Bits ?!?!)"
                              : "Fehler beim Vergleich !!! (Lock-Bits ?!?!)";
    LInfo.background = colours::Red;
    explainFailure(stop);
  }
}

// Tells three cases apart: a byte that was read but differs, an address that gave no value, and a
// walk that failed without a recorded difference, where REACHED names the place.
void TVerifyAvr::explainFailure(int32_t stop) {
  const int32_t language = CoVarStd::LANGUAGE;
  std::string cause;
  if (FIRSTDIFF.adr >= 0 && FIRSTDIFF.read >= 0) {
    // The chip is read once more from the first difference on; Cancel ends the count early.
    ui().refresh(*this);
    DIFFCOUNT = avr::countDifferences(FIRSTDIFF.adr, stop, [this] {
      ui().progress(*this);
      return !CANCELFLG;
    });
    cause = avr::differenceText(FIRSTDIFF, DIFFCOUNT, language);
  } else if (FIRSTDIFF.adr >= 0) {
    cause = avr::lostText(false, FIRSTDIFF.adr, language);
  } else if (REACHED >= 0) {
    cause = avr::lostText(false, REACHED, language);
  }
  LCause.caption = cause;
  LCause.visible = !cause.empty();
}

// Refused while a compare is running, because it still updates this window.
void TVerifyAvr::BTNOKCLICK() {
  if (RUNNING) return;
  ui().hideWindow(*this);
}

}  // namespace vardo
