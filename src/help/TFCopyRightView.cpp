// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/TFCopyRightView.h"

#include "help/QtProgramIcon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardo {

// Builds the about box once from empty widgets and lets syncFromState() fill them from the
// TFCopyRight object, which holds the texts. A click on the button goes to that object, whose
// BTNOKCLICK() hides the window; the view keeps no state of its own.
TFCopyRightView::TFCopyRightView(TFCopyRight& window, QWidget* parent)
    : QDialog(parent), window_(window) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(programPixmap(64));
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QGridLayout;
  title_ = new QLabel(this);
  QFont big = title_->font();
  big.setPixelSize(20);
  big.setBold(true);
  title_->setFont(big);
  texts->addWidget(title_, 0, 0, 1, 2);
  versCaption_ = new QLabel(this);
  vers_ = new QLabel(this);
  texts->addWidget(versCaption_, 1, 0);
  texts->addWidget(vers_, 1, 1);
  devices_ = new QLabel(this);
  texts->addWidget(devices_, 2, 0, 1, 2);
  top->addSpacing(16);
  top->addLayout(texts);
  layout->addLayout(top);
  ok_ = new QPushButton(this);
  ok_->setDefault(true);
  layout->addWidget(ok_, 0, Qt::AlignHCenter);
  connect(ok_, &QPushButton::clicked, this, [this] { window_.BTNOKCLICK(); });
  // Must come last: it writes to the labels and the button created above.
  syncFromState();
}

// Has to run again after a field of the window changes, such as LCrVers, since the labels hold
// copies.
void TFCopyRightView::syncFromState() {
  setWindowTitle(toQString(window_.caption));
  title_->setText(toQString(window_.LCrTitle));
  versCaption_->setText(toQString(window_.LCrVersCaption));
  vers_->setText(toQString(window_.LCrVers));
  devices_->setText(toQString(window_.LCrDevices));
  ok_->setText(toQString(window_.BtnOk));
}

}  // namespace vardo
