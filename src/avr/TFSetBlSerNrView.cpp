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

TFSetBlSerNrView::TFSetBlSerNrView(TFSetBlSerNr& window, QWidget* parent)
    : QDialog(parent), window_(window) {
  // Not resizable, at least the designed 510 x 240, and as large as its texts need in the
  // program's font.
  setMinimumSize(510, 240);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  for (const std::string* line : {&window_.LText1, &window_.LText2, &window_.LText3}) {
    layout->addWidget(new QLabel(toQString(*line), this));
  }
  auto* form = new QFormLayout;
  serNr_ = new QSpinBox(this);
  serNr_->setRange(window_.SE_BlSerNr.min, window_.SE_BlSerNr.max);
  prgNr_ = new QSpinBox(this);
  prgNr_->setRange(window_.SE_PrgNr.min, window_.SE_PrgNr.max);
  bestVar_ = new QLineEdit(this);
  bestVar_->setMaxLength(8);
  form->addRow(toQString(window_.LBlSerNr + " : "), serNr_);
  form->addRow(toQString(window_.LPrgNr + " : "), prgNr_);
  form->addRow(toQString(window_.LBestVar + " : "), bestVar_);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(toQString(window_.BtnOk.caption), this);
  auto* cancel = new QPushButton(toQString(window_.BtnAbbrechen.caption), this);
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    window_.SE_BlSerNr.set(serNr_->value());
    window_.SE_PrgNr.set(prgNr_->value());
    window_.setBestVar(toStdString(bestVar_->text()));
    window_.BTNOKCLICK();
  });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  syncFromState();
}

void TFSetBlSerNrView::reject() {
  window_.BTNABBRECHENCLICK();
  QDialog::reject();
}

void TFSetBlSerNrView::syncFromState() {
  setWindowTitle(toQString(window_.Caption));
  serNr_->setValue(window_.SE_BlSerNr.value);
  prgNr_->setValue(window_.SE_PrgNr.value);
  bestVar_->setText(toQString(window_.E_BestVar));
}

}  // namespace vardo
