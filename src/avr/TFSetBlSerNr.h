// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small dialog that sets the next serial number, the programmer number and the order variant
// patched into images that reserve room for them. German only.
#include "avr/AvrControls.h"
#include "ui/Ui.h"

#include <string>

namespace vardo {

class TFSetBlSerNr : public Window {
 public:
  TFSetBlSerNr();
  const char* windowName() const override { return "TFSetBlSerNr"; }

  std::string Caption = "Seriennummer einstellen";
  // Three lines of explanation at the top.
  std::string LText1 = "Die eingestellte Seriennummer wird in Programme gepatcht, die einen ";
  std::string LText2 = "Speicherbereich von 58 Bytes dafür vorgesehen haben. Am Beginn des";
  std::string LText3 = "Speicherbereichs muss die Kennung :  $A5, $55, $AA, $01   stehen.";
  std::string LBlSerNr = "Seriennummer";
  std::string LPrgNr = "Programmer-Nr.";
  std::string LBestVar = "Best.Variante";
  avr::SpinEdit SE_BlSerNr;  // 0 .. 999999
  avr::SpinEdit SE_PrgNr;    // 1 .. 999
  std::string E_BestVar;     // at most 8 bytes (the edit's limit)
  avr::PushButton BtnOk{"OK"};
  avr::PushButton BtnAbbrechen{"Abbrechen"};

  // Fills the controls from BLSERNR, BLPGNR, BLBSTVAR.
  void FORMACTIVATE();
  // Stores the controls in the settings and closes.
  void BTNOKCLICK();
  // Closes; the settings stay as they were.
  void BTNABBRECHENCLICK();
  // The edit takes at most 8 bytes (cut at a character boundary).
  void setBestVar(const std::string& text);
};

}  // namespace vardo
