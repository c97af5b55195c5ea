// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/TFHlpProgSigView.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardo {

// Shows the description of a TFHlpProgSig object in a read-only text field with a fixed-pitch
// font, which keeps its columns aligned, and passes the OK click back to that object.
TFHlpProgSigView::TFHlpProgSigView(TFHlpProgSig& window, QWidget* parent)
    : QDialog(parent), window_(window) {
  auto* layout = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_->setMinimumSize(640, 520);
  layout->addWidget(text_);
  ok_ = new QPushButton(this);
  ok_->setDefault(true);
  layout->addWidget(ok_, 0, Qt::AlignHCenter);
  connect(ok_, &QPushButton::clicked, this, [this] { window_.BTNOKCLICK(); });
  syncFromState();
}

void TFHlpProgSigView::syncFromState() {
  setWindowTitle(toQString(window_.caption));
  // Replaced only when different, because setPlainText() would move the reader back to the top.
  if (text_->toPlainText() != toQString(window_.description)) text_->setPlainText(toQString(window_.description));
  ok_->setText(toQString(window_.BtnOk));
}

}  // namespace vardo
