// SPDX-License-Identifier: GPL-3.0-or-later
#include "slots/TFFlashSaveView.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardo {

// Builds the transfer dialog and mirrors the state of a TFFlashSave into it. Data flows one way,
// from the window's fields to the widgets in syncFromState, while the button and Escape only call
// BTNABBRECHENCLICK. The dialog refers to the window without owning it, so the window must outlive
// it.
TFFlashSaveView::TFFlashSaveView(TFFlashSave& window, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), window_(window) {
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::StyledPanel);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* inner = new QVBoxLayout(bevel);
  QFont bold = font();
  bold.setBold(true);
  title_ = new QLabel(bevel);
  title_->setFont(bold);
  inner->addWidget(title_);
  bar_ = new QProgressBar(bevel);
  bar_->setTextVisible(false);
  bar_->setMinimumWidth(360);
  inner->addWidget(bar_);
  status_ = new QLabel(bevel);
  status_->setFont(bold);
  inner->addWidget(status_);
  layout->addWidget(bevel);
  cancel_ = new QPushButton(this);
  cancel_->setDefault(true);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  connect(cancel_, &QPushButton::clicked, this, [this] { window_.BTNABBRECHENCLICK(); });
  syncFromState();
}

// The base reject() is left out on purpose: Escape only requests the cancel, and the dialog stays
// up until the task hides it.
void TFFlashSaveView::reject() { window_.BTNABBRECHENCLICK(); }

void TFFlashSaveView::syncFromState() {
  setWindowTitle(toQString(window_.caption));
  title_->setText(toQString(window_.LDiP));
  status_->setText(toQString(window_.LStatus));
  // The range is set before the value, because the clamp below uses the bar's new limits. The
  // maximum is raised to at least the minimum, as std::clamp needs ordered bounds.
  bar_->setRange(window_.SendBar.min, std::max(window_.SendBar.min, window_.SendBar.max));
  bar_->setValue(std::clamp(window_.SendBar.position, bar_->minimum(), bar_->maximum()));
  cancel_->setText(toQString(window_.BtnAbbrechen));
  cancel_->setFocus();
}

}  // namespace vardo
