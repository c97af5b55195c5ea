// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compares the target chip with the image buffer. The main menu opens the link and checks the
// programmer before showing it and closes the link afterwards.
#include "avr/AvrControls.h"
#include "avr/ChipWalk.h"
#include "avr/RunCause.h"
#include "ui/Ui.h"

namespace vardo {

class TVerifyAvr : public Window {
 public:
  const char* windowName() const override { return "TVerifyAvr"; }

  std::string Caption = "AVR mit Puffer vergleichen";
  avr::Label LInfo{"Noch nicht geprueft !!"};
  avr::PushButton StartVerify{"Pruefen"};
  avr::ProgressBar VerifyBar;
  avr::PushButton BtnOK{"OK"};
  // Shown while a compare runs; ends it at the next step.
  avr::PushButton BtnCancel{"Abbrechen", true, false};
  bool CANCELFLG = false;
  // How the last compare ended: true only when chip and buffer were found equal.
  bool LASTRUNOK = false;
  // The first difference the last compare found (none when it found the chip equal or stopped).
  avr::ChipDifference FIRSTDIFF;
  // How many bytes differ from the first difference on (the chip read once more to count them).
  avr::DifferenceCount DIFFCOUNT;
  // Why the last compare failed, under the result line: the first difference and the count, or
  // where the programmer stopped answering; empty otherwise.
  avr::Label LCause{"", colours::Default, colours::Red, false};
  // The first address the last compare did not get to (-1: it did not start reading).
  int32_t REACHED = -1;
  // A compare is in progress. It lets events through, so meanwhile the start and OK buttons are
  // off, their handlers do nothing and the dialog cannot be closed.
  bool RUNNING = false;

  void FORMSHOW();
  void STARTVERIFYCLICK();
  void BTNOKCLICK();
  void BTNCANCELCLICK() { CANCELFLG = true; }

 private:
  void compare();
  void explainFailure(int32_t stop);
};

}  // namespace vardo
