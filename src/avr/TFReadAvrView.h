// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The read-back dialog's view.
#include "avr/ChipDialogView.h"
#include "avr/TFReadAvr.h"

namespace vardo {

// Hands the controls, texts and running flag of a TFReadAvr to the shared chip dialog, with its
// click handlers as callbacks.
class TFReadAvrView : public ChipDialogView {
 public:
  // The callbacks hold w by reference, so it must outlive this view.
  explicit TFReadAvrView(TFReadAvr& w, QWidget* parent = nullptr)
      : ChipDialogView(Parts{w.Caption, w.LInfo, w.LCause, w.StartVerify, w.VerifyBar, w.BtnOK, w.BtnCancel,
                             w.RUNNING, [&w] { w.STARTVERIFYCLICK(); }, [&w] { w.BTNOKCLICK(); },
                             [&w] { w.BTNCANCELCLICK(); }},
                       parent) {}
};

}  // namespace vardo
