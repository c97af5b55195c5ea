// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying the AVR dialogs' control state into Qt widgets.
#include "avr/AvrControls.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace vardo::avr {

// Bold Arial 16 px, the dialogs' font.
void useDialogFont(QWidget* widget);
void syncLabel(QLabel* widget, const Label& label);
// A word-wrapped label asks for the height of all its lines at its present width (the layout of a
// top-level dialog does not ask a label's height for its width by itself).
void fitWrappedHeight(QLabel* label, int minimumHeight);
void syncCheckBox(QCheckBox* widget, const CheckBox& box);
void syncButton(QPushButton* widget, const PushButton& button);
// The position is kept inside the range (block reads step past the end).
void syncProgressBar(QProgressBar* widget, const ProgressBar& bar);

}  // namespace vardo::avr
