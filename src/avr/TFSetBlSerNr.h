// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small dialog that sets the next serial number, the programmer number and the order variant
// patched into images that reserve room for them. Its captions are German until SETLANGUAGE.
#include "avr/AvrControls.h"
#include "ui/Ui.h"

#include <cstdint>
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
  // 1 .. 99: a programmer number of three digits would make serial texts that repeat another
  // station's.
  avr::SpinEdit SE_PrgNr;
  // The ranges of the two numbers, below the edits (in the language set when activated).
  std::string LRanges;
  std::string E_BestVar;     // at most 8 bytes (the edit's limit)
  avr::PushButton BtnOk{"OK"};
  avr::PushButton BtnAbbrechen{"Abbrechen"};

  // German captions for 1, English for 2; any other value changes nothing.
  void SETLANGUAGE(int32_t L);
  // Fills the controls from BLSERNR (as the settings file's counter stands now), BLPGNR, BLBSTVAR.
  void FORMACTIVATE();
  // Stores the controls in the settings and closes. A serial number other than the one shown
  // (or any, when the file's counter could not be read) counts as set by hand.
  void BTNOKCLICK();
  // Closes; the settings stay as they were.
  void BTNABBRECHENCLICK();
  // The edit takes at most 8 bytes (cut at a character boundary).
  void setBestVar(const std::string& text);

 private:
  int32_t shownSerNr_ = 0;
  bool counterRead_ = false;
};

}  // namespace vardo
