// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/QtAvrControls.h"

#include "ui/qt/QtUi.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace vardo::avr {

void useDialogFont(QWidget* widget) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(16);
  font.setBold(true);
  widget->setFont(font);
}

void syncLabel(QLabel* widget, const Label& label) {
  widget->setText(toQString(label.caption));
  widget->setToolTip(toQString(label.tooltip));
  widget->setVisible(label.visible);
  QPalette palette = widget->palette();
  const QPalette standard = widget->style() ? widget->style()->standardPalette() : QPalette();
  palette.setColor(QPalette::Window, toQColor(label.background, standard.color(QPalette::Button)));
  palette.setColor(QPalette::WindowText,
                   toQColor(label.textColour, standard.color(QPalette::WindowText)));
  widget->setAutoFillBackground(true);
  widget->setPalette(palette);
}

void syncCheckBox(QCheckBox* widget, const CheckBox& box) {
  widget->setText(toQString(box.caption));
  widget->setChecked(box.checked);
  widget->setEnabled(box.enabled);
}

void syncButton(QPushButton* widget, const PushButton& button) {
  widget->setText(toQString(button.caption));
  widget->setEnabled(button.enabled);
  widget->setVisible(button.visible);
}

void syncProgressBar(QProgressBar* widget, const ProgressBar& bar) {
  const int max = std::max(bar.min, bar.max);
  widget->setRange(bar.min, max);
  widget->setValue(std::clamp(bar.position, bar.min, max));
}

}  // namespace vardo::avr
