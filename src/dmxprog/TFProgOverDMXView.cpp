// SPDX-License-Identifier: GPL-3.0-or-later
#include "dmxprog/TFProgOverDMXView.h"

#include "avr/QtAvrControls.h"
#include "ui/qt/PathLabel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardo {

// Builds the dialog's widgets and keeps them in step with the window object, which holds the
// state. Button clicks go through run, which calls the window's handler and then copies the state
// back to the widgets; the check box writes its value straight to the window. The copy is a public
// override, so it can also be called while a handler is still running.
TFProgOverDMXView::TFProgOverDMXView(TFProgOverDMX& window, QWidget* parent)
    : QDialog(parent), window_(window) {
  avr::useDialogFont(this);
  setMinimumSize(620, 300);
  // CustomizeWindowHint drops the default decorations, and only the title is asked for again, so
  // the title bar requests no close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);

  auto* grid = new QGridLayout;
  int row = 0;
  // Both parameters are references to the member pointers: the lambda fills the members
  // themselves, and the address of value tells which row is being built.
  auto addRow = [&](QLabel*& caption, QLabel*& value) {
    caption = new QLabel(this);
    // The file row shows as much of the path as it has room for.
    value = &value == &fName_ ? new PathLabel(this) : new QLabel(this);
    grid->addWidget(caption, row, 0);
    grid->addWidget(new QLabel(QStringLiteral(":"), this), row, 1);
    grid->addWidget(value, row, 2);
    ++row;
  };
  addRow(fsTitel_, fName_);
  addRow(versTitel1_, versNr_);
  addRow(versTitel3_, progDat_);
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);

  vProg_ = new QCheckBox(this);
  layout->addWidget(vProg_);
  connect(vProg_, &QCheckBox::toggled, this, [this](bool on) { window_.CB_VProg.checked = on; });

  progBar_ = new QProgressBar(this);
  progBar_->setTextVisible(false);
  layout->addWidget(progBar_);
  auto* bufferRow = new QHBoxLayout;
  versTitel2_ = new QLabel(this);
  progBuffer_ = new QProgressBar(this);
  progBuffer_->setTextVisible(false);
  bufferRow->addWidget(versTitel2_);
  bufferRow->addWidget(progBuffer_, 1);
  layout->addLayout(bufferRow);

  auto* infoRow = new QHBoxLayout;
  infoTitel_ = new QLabel(this);
  info_ = new QLabel(this);
  info_->setFrameShape(QFrame::Panel);
  info_->setFrameShadow(QFrame::Sunken);
  info_->setMinimumHeight(32);
  infoRow->addWidget(infoTitel_);
  infoRow->addWidget(info_, 1);
  layout->addLayout(infoRow);

  auto* buttons = new QHBoxLayout;
  // The list holds the addresses of the members, so the loop stores each new button in its field.
  // Auto-default is off because Enter in a QDialog could otherwise press a button and start a run.
  for (QPushButton** b : {&start_, &cancel_, &beenden_}) {
    *b = new QPushButton(this);
    (*b)->setAutoDefault(false);
    buttons->addWidget(*b);
  }
  layout->addLayout(buttons);
  connect(start_, &QPushButton::clicked, this, [this] { run(&TFProgOverDMX::BTNPROGOVDMXCLICK); });
  connect(cancel_, &QPushButton::clicked, this, [this] { run(&TFProgOverDMX::BTNCANCELPROGOVDMXCLICK); });
  connect(beenden_, &QPushButton::clicked, this, [this] { run(&TFProgOverDMX::BTNBEENDENCLICK); });
  // The labels and buttons above were created without text; this first copy fills them.
  syncFromState();
}

// For the start button the handler returns only when the whole run is over. A cancel click in the
// meantime arrives through the run's processEvents and nests a second call of this method inside
// the first.
void TFProgOverDMXView::run(void (TFProgOverDMX::*handler)()) {
  (window_.*handler)();
  syncFromState();
}

void TFProgOverDMXView::reject() {
  // BTNBEENDENCLICK has the same check, but its early return would not keep QDialog::reject from
  // closing the dialog.
  if (window_.RUNNING) return;
  window_.BTNBEENDENCLICK();
  QDialog::reject();
}

void TFProgOverDMXView::syncFromState() {
  setWindowTitle(toQString(window_.Caption));
  avr::syncLabel(fsTitel_, window_.LFSTitel);
  avr::syncLabel(versTitel1_, window_.LVersTitel1);
  avr::syncLabel(versTitel3_, window_.LVersTitel3);
  avr::syncLabel(versTitel2_, window_.LVersTitel2);
  avr::syncLabel(infoTitel_, window_.LInfoTitel);
  avr::syncLabel(fName_, window_.LSFName);
  avr::syncLabel(versNr_, window_.LVersNr);
  avr::syncLabel(progDat_, window_.LProgDat);
  avr::syncLabel(info_, window_.LInfo);
  avr::syncCheckBox(vProg_, window_.CB_VProg);
  avr::syncProgressBar(progBar_, window_.ProgBar);
  avr::syncProgressBar(progBuffer_, window_.PB_ProgBuffer);
  avr::syncButton(start_, window_.BtnProgOvDmx);
  avr::syncButton(cancel_, window_.BtnCancelProgOvDmx);
  avr::syncButton(beenden_, window_.BtnBeenden);
}

}  // namespace vardo
