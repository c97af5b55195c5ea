// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/QtAvrControls.h"

#include "ui/qt/PathLabel.h"
#include "ui/qt/QtUi.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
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

void keepLayoutMinimum(QWidget* dialog, QSize base) {
  QLayout* layout = dialog->layout();
  if (!layout) return;
  // A top-level dialog's layout does not ask its word-wrapped labels for their height at the
  // dialog's width by itself: the height for the width it has (or will have) is asked here.
  const int width = std::max({dialog->width(), base.width(), layout->totalMinimumSize().width()});
  const int height = layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(width)
                                                 : layout->totalMinimumSize().height();
  const QSize needed(std::max(base.width(), layout->totalMinimumSize().width()), std::max(base.height(), height));
  if (dialog->minimumSize() != needed) dialog->setMinimumSize(needed);
}

void syncLabel(QLabel* widget, const Label& label) {
  if (auto* path = dynamic_cast<PathLabel*>(widget)) {
    // The whole path, shortened by the label to the room it has.
    path->setFullText(toQString(label.tooltip.empty() ? label.caption : label.tooltip));
  } else {
    widget->setText(toQString(label.caption));
    widget->setToolTip(toQString(label.tooltip));
  }
  widget->setVisible(label.visible);
  // The style's standard palette is made anew at every call (costly): taken once. A palette is
  // set only when a colour changes, since a run syncs its dialog after every page.
  static const QPalette standard = QApplication::style()->standardPalette();
  const QColor background = toQColor(label.background, standard.color(QPalette::Button));
  const QColor text = toQColor(label.textColour, standard.color(QPalette::WindowText));
  const QPalette& current = widget->palette();
  if (current.color(QPalette::Window) != background || current.color(QPalette::WindowText) != text) {
    QPalette palette = current;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
  }
  if (!widget->autoFillBackground()) widget->setAutoFillBackground(true);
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
