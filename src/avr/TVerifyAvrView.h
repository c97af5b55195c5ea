// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compare dialog's view.
#include "avr/ChipDialogView.h"
#include "avr/TVerifyAvr.h"

namespace vardo {

// Hands ChipDialogView the compare dialog's own texts, buttons, bar and run flag, plus lambdas
// that forward clicks to its handlers. They capture w by reference, so it must outlive them.
class TVerifyAvrView : public ChipDialogView {
 public:
  explicit TVerifyAvrView(TVerifyAvr& w, QWidget* parent = nullptr)
      : ChipDialogView(Parts{w.Caption, w.LInfo, w.LCause, w.StartVerify, w.VerifyBar, w.BtnOK, w.BtnCancel,
                             w.RUNNING, [&w] { w.STARTVERIFYCLICK(); }, [&w] { w.BTNOKCLICK(); },
                             [&w] { w.BTNCANCELCLICK(); }},
                       parent) {}
};

}  // namespace vardo
