// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TFSetBlSerNr.h"

#include "avr/TextCut.h"
#include "settings/CoTypVar.h"

namespace vardo {

TFSetBlSerNr::TFSetBlSerNr() {
  SE_BlSerNr.min = 0;
  SE_BlSerNr.max = 999999;
  SE_PrgNr.min = 1;
  SE_PrgNr.max = 999;
  SE_PrgNr.value = 1;
}

void TFSetBlSerNr::FORMACTIVATE() {
  SE_BlSerNr.set(CoTypVar::BLSERNR);
  SE_PrgNr.set(CoTypVar::BLPGNR);
  setBestVar(CoTypVar::BLBSTVAR);
}

void TFSetBlSerNr::setBestVar(const std::string& text) { E_BestVar = avr::cutText(text, 8); }

void TFSetBlSerNr::BTNOKCLICK() {
  CoTypVar::BLSERNR = SE_BlSerNr.value;
  CoTypVar::BLPGNR = SE_PrgNr.value;
  CoTypVar::BLBSTVAR = avr::cutText(E_BestVar, 8);
  ui().hideWindow(*this);
}

void TFSetBlSerNr::BTNABBRECHENCLICK() { ui().hideWindow(*this); }

}  // namespace vardo
