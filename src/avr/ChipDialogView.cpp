// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/ChipDialogView.h"

#include "avr/QtAvrControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardo {

ChipDialogView::ChipDialogView(Parts parts, QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)) {
  avr::useDialogFont(this);
  setMinimumWidth(520);
  auto* layout = new QVBoxLayout(this);
  info_ = new QLabel(this);
  info_->setFrameShape(QFrame::Panel);
  info_->setFrameShadow(QFrame::Sunken);
  info_->setMinimumHeight(36);
  info_->setAlignment(Qt::AlignCenter);
  // Long results (a blank or read-protected chip) wrap instead of being cut at both ends.
  info_->setWordWrap(true);
  layout->addWidget(info_);
  cause_ = new QLabel(this);
  cause_->setWordWrap(true);
  cause_->setAlignment(Qt::AlignCenter);
  cause_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(cause_);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton(this);
  ok_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  start_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  buttons->addWidget(start_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  // The window's running state turns the buttons off while a run lets events through.
  connect(start_, &QPushButton::clicked, this, [this] {
    parts_.onStart();
    syncFromState();
  });
  connect(ok_, &QPushButton::clicked, this, [this] { parts_.onOk(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { parts_.onCancel(); });
  syncFromState();
}

void ChipDialogView::reject() {
  // Escape and the window manager's close are ignored while a run goes on.
  if (parts_.running) return;
  parts_.onOk();
  QDialog::reject();
}

void ChipDialogView::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The dialog grows with the wrapped lines of its labels and never gets smaller than they need.
  avr::keepLayoutMinimum(this, QSize(520, 0));
}

void ChipDialogView::syncFromState() {
  setWindowTitle(toQString(parts_.caption));
  avr::syncLabel(info_, parts_.info);
  avr::syncLabel(cause_, parts_.cause);
  // The dialog grows with the wrapped lines of its labels and never gets smaller than they need;
  // asked only when a text changed (a run syncs the dialog after every step).
  if (info_->text() != sizedInfo_ || cause_->text() != sizedCause_) {
    sizedInfo_ = info_->text();
    sizedCause_ = cause_->text();
    avr::keepLayoutMinimum(this, QSize(520, 0));
  }
  avr::syncButton(start_, parts_.start);
  avr::syncButton(ok_, parts_.ok);
  avr::syncButton(cancel_, parts_.cancel);
  avr::syncProgressBar(bar_, parts_.bar);
}

}  // namespace vardo
