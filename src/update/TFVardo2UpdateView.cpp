// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/TFVardo2UpdateView.h"

#include "avr/QtAvrControls.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vardo {

// Shows the update's state in a dialog with a title bar, a label and a progress bar. Data flows
// one way, from the referenced window, which must outlive the view; syncFromState needs both
// widgets, so the constructor calls it last.
TFVardo2UpdateView::TFVardo2UpdateView(TFVardo2Update& window, QWidget* parent)
    : QDialog(parent), window_(window) {
  avr::useDialogFont(this);
  setMinimumSize(460, 120);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  info_ = new QLabel(this);
  info_->setAlignment(Qt::AlignCenter);
  layout->addWidget(info_);
  prog_ = new QProgressBar(this);
  prog_->setTextVisible(false);
  layout->addWidget(prog_);
  syncFromState();
}

void TFVardo2UpdateView::syncFromState() {
  setWindowTitle(toQString(window_.Caption));
  avr::syncLabel(info_, window_.L_Info);
  // Set again after the sync, so the step stays centred whatever syncLabel applies.
  info_->setAlignment(Qt::AlignCenter);
  avr::syncProgressBar(prog_, window_.PB_Prog);
  prog_->setVisible(window_.PB_ProgVisible);
}

}  // namespace vardo
