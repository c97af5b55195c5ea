// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TFFlashSave: the dialog that stores the current image in a programmer slot and erases the
// programmer's storage, with a progress bar and a cancel button. It is shown without being modal
// while its task runs on the user-interface thread; the task lets the window process pending
// events at fixed points, which is when a click on the cancel button sets ABBRUCHFLG.
#include "settings/Translate.h"
#include "ui/Ui.h"

#include <cstdint>
#include <string>

namespace vardo {

namespace FlSave {
// The dialog's cancel flag: cleared when a task starts, set by the cancel button.
extern bool ABBRUCHFLG;
// The dialog's messages (German text as written in the code, English text).
TextTable messages();
// The caption table of TFFlashSave.SETLANGUAGE.
CaptionTable captions();
// The dialog's translation: English for LANGUAGE 2 when the text is in the table, else unchanged.
std::string LKORR(const std::string& text);
// Back to the start-of-process values.
void resetState();
}  // namespace FlSave

struct ProgressBar {
  int32_t min = 0;
  int32_t max = 256;
  int32_t position = 0;
};

class TFFlashSave : public Window {
 public:
  const char* windowName() const override { return "TFFlashSave"; }

  // ---- What the dialog shows (no border icons: the cancel button is its only action) ---------
  std::string caption = "Daten zum Programmer senden";
  std::string LDiP = "Daten in Programmer übertragen";  // bold: the running task
  std::string LStatus = "---";                           // bold: the current step
  ProgressBar SendBar;
  std::string BtnAbbrechen = "Abbrechen";

  void SETLANGUAGE(int32_t L);
  void BTNABBRECHENCLICK();

  // Shows the dialog, stores the current image in slot FLNR (1 .. 16), hides the dialog.
  bool SENDDATAINFLASH(int32_t FLNR);
  // Erases all 16 sectors of the programmer's storage, with progress and cancel. False (after
  // its message) when nothing was erased: another programmer type, or a slot count that the
  // programmer did not report (the erase ends by selecting the slot scheme in force).
  bool ERASEDATAINFLASH();

 private:
  bool SENDVARDO(int32_t FLNR);
  // Erases one sector (1..16); false when the programmer did not answer the erase.
  bool ERASEVARDO2FLASH(int32_t sector);
  // Lets the view show the new state and the window system deliver a click on the cancel button.
  void processEvents();
  // Moves the progress bar half way to its maximum.
  void halfWayToMax();
};

}  // namespace vardo
