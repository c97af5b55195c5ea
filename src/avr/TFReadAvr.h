// SPDX-License-Identifier: GPL-3.0-or-later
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
  // Shown while a read-back runs; ends it at the next step.
  avr::PushButton BtnCancel{"Abbrechen", true, false};
  bool CANCELFLG = false;
  // How the last read-back ended: true only when every byte of the chip arrived.
  bool LASTRUNOK = false;
  // A read-back is in progress. It lets events through, so meanwhile the start and OK buttons
  // are off, their handlers do nothing and the dialog cannot be closed.
  bool RUNNING = false;

  // Under the result line: how much was read when a read failed or was cancelled (the buffer then
  // keeps what it held), or why the data read may not be the whole chip.
  avr::Label LCause{"", colours::Default, colours::Red, false};

  // Before each showing: the captions in the current language, and the dialog as not run yet (a
  // previous read's result is never shown as if it were new).
  void FORMSHOW();
  void STARTVERIFYCLICK();
  void BTNOKCLICK();
  void BTNCANCELCLICK() { CANCELFLG = true; }

 private:
  enum class Result { NotRead, UnknownProcessor, Done, OnlyEmptyBytes, Failed, Cancelled, NotTaken };
  void readBack();
  void showResult();
  // Asked before a read replaces a copy read from a chip earlier and not saved.
  bool replaceUnsavedChipData();
  // Why the data just read (now in the buffer) may not be the chip's whole content, or empty.
  std::string mismatchText(int32_t chipBytes) const;

  Result result_ = Result::NotRead;
  int32_t refusedProcessor_ = 0;
};

}  // namespace vardo
