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
  layout->addWidget(info_);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton(this);
  ok_ = new QPushButton(this);
  start_->setAutoDefault(false);
  buttons->addWidget(start_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  connect(start_, &QPushButton::clicked, this, [this] {
    // The run lets events through: a second click must not start a second walk meanwhile.
    start_->setEnabled(false);
    ok_->setEnabled(false);
    parts_.onStart();
    start_->setEnabled(true);
    ok_->setEnabled(true);
    syncFromState();
  });
  connect(ok_, &QPushButton::clicked, this, [this] { parts_.onOk(); });
  syncFromState();
}

void ChipDialogView::reject() {
  if (!ok_->isEnabled()) return;
  parts_.onOk();
  QDialog::reject();
}

void ChipDialogView::syncFromState() {
  setWindowTitle(toQString(parts_.caption));
  avr::syncLabel(info_, parts_.info);
  avr::syncButton(start_, parts_.start);
  avr::syncButton(ok_, parts_.ok);
  avr::syncProgressBar(bar_, parts_.bar);
}

}  // namespace vardo
