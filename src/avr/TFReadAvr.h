#pragma once
// Copies the target chip's memory into the image buffer. The main menu opens the link and checks
// the programmer before showing it and closes the link afterwards.
#include "avr/AvrControls.h"
#include "ui/Ui.h"

namespace vardo {

class TFReadAvr : public Window {
 public:
  const char* windowName() const override { return "TFReadAvr"; }

  std::string Caption = "AVR  zuruecklesen";
  avr::Label LInfo{"Noch nicht eingelesen !!"};
  avr::PushButton StartVerify{"Einlesen"};
  avr::ProgressBar VerifyBar;
  avr::PushButton BtnOK{"OK"};
  // How the last read-back ended: true only when every byte of the chip arrived.
  bool LASTRUNOK = false;

  void STARTVERIFYCLICK();
  void BTNOKCLICK();
};

}  // namespace vardo
