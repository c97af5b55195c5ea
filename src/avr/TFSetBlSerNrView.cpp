// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TFSetBlSerNrView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vardo {

// Builds the widgets once and then moves values between them and the window. syncFromState copies
// the window's state into the widgets, and only the OK handler copies the edits back. Until then
// typed values exist in the widgets alone, so a sync in between replaces them.
TFSetBlSerNrView::TFSetBlSerNrView(TFSetBlSerNr& window, QWidget* parent)
    : QDialog(parent), window_(window) {
  // Not resizable, at least the designed 510 x 240, and as large as its texts need in the
  // program's font.
  setMinimumSize(510, 240);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  for (QLabel*& line : texts_) {
    line = new QLabel(this);
    layout->addWidget(line);
  }
  auto* form = new QFormLayout;
  serNr_ = new QSpinBox(this);
  // Set before any value: a QSpinBox starts with the range 0 to 99 and would clamp 120 to 99.
  serNr_->setRange(window_.SE_BlSerNr.min, window_.SE_BlSerNr.max);
  prgNr_ = new QSpinBox(this);
  prgNr_->setRange(window_.SE_PrgNr.min, window_.SE_PrgNr.max);
  bestVar_ = new QLineEdit(this);
  // Counts characters, while the window's limit is in bytes: eight umlauts fit here, but take 16
  // bytes in UTF-8, and setBestVar cuts them to four.
  bestVar_->setMaxLength(8);
  serNrLabel_ = new QLabel(this);
  prgNrLabel_ = new QLabel(this);
  bestVarLabel_ = new QLabel(this);
  form->addRow(serNrLabel_, serNr_);
  form->addRow(prgNrLabel_, prgNr_);
  form->addRow(bestVarLabel_, bestVar_);
  layout->addLayout(form);
  ranges_ = new QLabel(this);
  layout->addWidget(ranges_);
  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  ok_->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  // BTNOKCLICK reads only the window's fields, so all three edits must be stored there first.
  connect(ok_, &QPushButton::clicked, this, [this] {
    window_.SE_BlSerNr.set(serNr_->value());
    window_.SE_PrgNr.set(prgNr_->value());
    window_.setBestVar(toStdString(bestVar_->text()));
    window_.BTNOKCLICK();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  // Comes last because it writes to every label, edit and button created above.
  syncFromState();
}

// Escape and the title bar's close button end here as well as the cancel button, so each of them
// runs the window's cancel handler.
void TFSetBlSerNrView::reject() {
  window_.BTNABBRECHENCLICK();
  QDialog::reject();
}

void TFSetBlSerNrView::syncFromState() {
  setWindowTitle(toQString(window_.Caption));
  texts_[0]->setText(toQString(window_.LText1));
  texts_[1]->setText(toQString(window_.LText2));
  texts_[2]->setText(toQString(window_.LText3));
  serNrLabel_->setText(toQString(window_.LBlSerNr + " : "));
  prgNrLabel_->setText(toQString(window_.LPrgNr + " : "));
  bestVarLabel_->setText(toQString(window_.LBestVar + " : "));
  ok_->setText(toQString(window_.BtnOk.caption));
  cancel_->setText(toQString(window_.BtnAbbrechen.caption));
  serNr_->setValue(window_.SE_BlSerNr.value);
  prgNr_->setValue(window_.SE_PrgNr.value);
  bestVar_->setText(toQString(window_.E_BestVar));
  ranges_->setText(toQString(window_.LRanges));
}

}  // namespace vardo
