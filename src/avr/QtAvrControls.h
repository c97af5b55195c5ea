// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying the AVR dialogs' control state into Qt widgets.
#include "avr/AvrControls.h"

#include <QSize>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace vardo::avr {

// Bold Arial 16 px, the dialogs' font.
void useDialogFont(QWidget* widget);
void syncLabel(QLabel* widget, const Label& label);
// A dialog at least `base` and at least what its layout needs (its wrapped labels grown), resized
// at once when it is smaller.
void keepLayoutMinimum(QWidget* dialog, QSize base);
void syncCheckBox(QCheckBox* widget, const CheckBox& box);
void syncButton(QPushButton* widget, const PushButton& button);
// The position is kept inside the range (block reads step past the end).
void syncProgressBar(QProgressBar* widget, const ProgressBar& bar);

}  // namespace vardo::avr
