// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TFSetBlSerNr.h"

#include "avr/TextCut.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/SerialNumbers.h"

namespace vardo {

// Carries the serial number, programmer number and order variant from the settings into the
// dialog's controls and back. FORMACTIVATE loads them and remembers the number shown, which
// BTNOKCLICK needs to tell a changed number from an untouched one, so it has to run before each
// showing. Cancel only hides the window.
TFSetBlSerNr::TFSetBlSerNr() {
  SE_BlSerNr.min = 0;
  SE_BlSerNr.max = CoTypVar::MAXBLSERNR;
  SE_PrgNr.min = 1;
  SE_PrgNr.max = CoTypVar::MAXBLPGNR;
  SE_PrgNr.value = 1;
}

void TFSetBlSerNr::SETLANGUAGE(int32_t L) {
  if (L != 1 && L != 2) return;
  const bool de = L == 1;
  Caption = de ? "Seriennummer einstellen" : "Set serial number";
  LText1 = de ? "Die eingestellte Seriennummer wird in Programme gepatcht, die einen "
              : "The serial number set here is patched into programs that reserve";
  LText2 = de ? "Speicherbereich von 58 Bytes dafür vorgesehen haben. Am Beginn des"
              : "an area of 58 bytes for it. At the beginning of that area there";
  LText3 = de ? "Speicherbereichs muss die Kennung :  $A5, $55, $AA, $01   stehen."
              : "must be the marker :  $A5, $55, $AA, $01";
  LBlSerNr = de ? "Seriennummer" : "Serial number";
  LPrgNr = de ? "Programmer-Nr." : "Programmer no.";
  LBestVar = de ? "Best.Variante" : "Order variant";
  BtnOk.caption = "OK";
  BtnAbbrechen.caption = de ? "Abbrechen" : "Cancel";
  ui().refresh(*this);
}

void TFSetBlSerNr::FORMACTIVATE() {
  // Another station sharing the folder may have taken numbers since the settings were read.
  CoTypVar::followFileSerialNumber();
  counterRead_ = CoTypVar::serialCounterInFile().has_value();
  SE_BlSerNr.set(CoTypVar::BLSERNR);
  // Taken from the control, not from BLSERNR, so that BTNOKCLICK compares two values of the same
  // control.
  shownSerNr_ = SE_BlSerNr.value;
  LRanges = CoVarStd::LANGUAGE == CoVarStd::ENGLISH
                ? "Serial number 0 ... 999999, programmer number 1 ... 99"
                : "Seriennummer 0 ... 999999, Programmer-Nr. 1 ... 99";
  SE_PrgNr.set(CoTypVar::BLPGNR);
  setBestVar(CoTypVar::BLBSTVAR);
}

void TFSetBlSerNr::setBestVar(const std::string& text) { E_BestVar = avr::cutText(text, 8); }

void TFSetBlSerNr::BTNOKCLICK() {
  // With 120 shown and left at 120, the counter is not touched; 121 is stored as set by hand, and
  // so is an unchanged 120 if the file's counter could not be read on activation.
  if (SE_BlSerNr.value != shownSerNr_ || !counterRead_) CoTypVar::setSerialNumberByHand(SE_BlSerNr.value);
  CoTypVar::BLPGNR = SE_PrgNr.value;
  // Cut here too, since E_BestVar is public and can be filled without setBestVar.
  CoTypVar::BLBSTVAR = avr::cutText(E_BestVar, 8);
  ui().hideWindow(*this);
}

void TFSetBlSerNr::BTNABBRECHENCLICK() { ui().hideWindow(*this); }

}  // namespace vardo
