// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TProgAvrView.h"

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

// Creates all widgets without texts, connects them, and lets the closing syncFromState() fill in
// captions, visibility and states from the window object. Ticks are written straight into that
// object; button clicks go through run().
TProgAvrView::TProgAvrView(TProgAvr& window, QWidget* parent) : QDialog(parent), window_(window) {
  avr::useDialogFont(this);
  setMinimumSize(730, 350);
  // CustomizeWindowHint drops the default title bar buttons, so only the title is left and the bar
  // offers no close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);

  auto* grid = new QGridLayout;
  int row = 0;
  // Takes the member pointers by reference, because it creates the labels and stores them there.
  // The file row is recognised by the address of the member fName_, not by its value, which is not
  // set yet. `row` is shared with the rows added by hand below, so the order of the calls is the
  // order on the screen.
  auto addRow = [&](QLabel*& caption, QLabel*& value) {
    caption = new QLabel(this);
    // The file row shows as much of the path as it has room for.
    value = &value == &fName_ ? new PathLabel(this) : new QLabel(this);
    grid->addWidget(caption, row, 0);
    grid->addWidget(new QLabel(QStringLiteral(":"), this), row, 1);
    grid->addWidget(value, row, 2);
    ++row;
  };
  addRow(labelFName_, fName_);
  addRow(labelProz_, proz_);
  addRow(labelProzSize_, prozSize_);
  addRow(labelAnzData_, anzData_);
  addRow(labelDataInfo_, dataInfo_);
  // Built without addRow because this row can be hidden: its colon must be kept in pagesDP_, while
  // addRow keeps no pointer to the colons it makes.
  labelPages_ = new QLabel(this);
  pagesDP_ = new QLabel(QStringLiteral(":"), this);
  pages_ = new QLabel(this);
  grid->addWidget(labelPages_, row, 0);
  grid->addWidget(pagesDP_, row, 1);
  grid->addWidget(pages_, row, 2);
  ++row;
  serienNr_ = new QLabel(this);
  serienNrDP_ = new QLabel(this);
  serNr_ = new QLabel(this);
  setSerNr_ = new QPushButton(this);
  // No button of this dialog is a default button: Return must not open the serial-number dialog
  // or start anything.
  setSerNr_->setAutoDefault(false);
  grid->addWidget(serienNr_, row, 0);
  grid->addWidget(serienNrDP_, row, 1);
  // Number and button share the value column; the stretch between them pushes the button to the
  // right edge.
  auto* serRow = new QHBoxLayout;
  serRow->addWidget(serNr_);
  serRow->addStretch();
  serRow->addWidget(setSerNr_);
  grid->addLayout(serRow, row, 2);
  // Only the value column takes up extra width, so captions and colons stay close together.
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);
  // The line's store and pool, when the line settings name one.
  store_ = new QLabel(this);
  store_->setWordWrap(true);
  layout->addWidget(store_);

  auto* infoRow = new QHBoxLayout;
  labelInfo_ = new QLabel(this);
  info_ = new QLabel(this);
  info_->setFrameShape(QFrame::Panel);
  info_->setFrameShadow(QFrame::Sunken);
  infoRow->addWidget(labelInfo_);
  info_->setMinimumHeight(32);
  info_->setWordWrap(true);
  infoRow->addWidget(info_, 1);
  layout->addLayout(infoRow);
  // Why a run failed, under the error line.
  cause_ = new QLabel(this);
  cause_->setWordWrap(true);
  // Lets the user mark and copy the cause with the mouse.
  cause_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(cause_);

  auto* checks = new QHBoxLayout;
  // The list holds the addresses of the member pointers, so the loop can fill them. Its order is
  // the order from left to right and, as Qt follows the order of creation, also the order of the
  // Tab key.
  for (QCheckBox** box : {&reload_, &erase_, &verify_, &verifyAll_, &setLock_, &reset_}) {
    *box = new QCheckBox(this);
    checks->addWidget(*box);
  }
  layout->addLayout(checks);
  // The boxes without a handler only store their tick in the window object, where a run finds it.
  connect(reload_, &QCheckBox::toggled, this, [this](bool on) { window_.CBReloadFile.checked = on; });
  // The new tick is stored before the handler is called, since the handler works from the window
  // object and not from the widget. The sync in run() then shows what the handler changed, such as
  // the page count.
  connect(erase_, &QCheckBox::toggled, this, [this](bool on) {
    window_.ChErase.checked = on;
    run(&TProgAvr::CHERASECLICK);
  });
  connect(verify_, &QCheckBox::toggled, this, [this](bool on) { window_.ChVerify.checked = on; });
  connect(verifyAll_, &QCheckBox::toggled, this, [this](bool on) {
    window_.ChVerifyAll.checked = on;
    run(&TProgAvr::CHVERIFYALLCLICK);
  });
  connect(setLock_, &QCheckBox::toggled, this, [this](bool on) { window_.ChSetLock.checked = on; });
  connect(reset_, &QCheckBox::toggled, this, [this](bool on) { window_.ChReset.checked = on; });

  progBar_ = new QProgressBar(this);
  progBar_->setTextVisible(false);
  layout->addWidget(progBar_);

  auto* buttons = new QHBoxLayout;
  // QDialog makes its push buttons autoDefault, so this is switched off for each one as it is
  // created.
  for (QPushButton** b : {&progAvr_, &progCancel_, &res_, &resetOn_, &beenden_}) {
    *b = new QPushButton(this);
    (*b)->setAutoDefault(false);
    buttons->addWidget(*b);
  }
  layout->addLayout(buttons);
  connect(progAvr_, &QPushButton::clicked, this, [this] { run(&TProgAvr::BTNPROGAVRCLICK); });
  connect(progCancel_, &QPushButton::clicked, this, [this] { run(&TProgAvr::BTNPROGCANCELCLICK); });
  connect(res_, &QPushButton::clicked, this, [this] { run(&TProgAvr::BTNRESCLICK); });
  connect(resetOn_, &QPushButton::clicked, this, [this] { run(&TProgAvr::BTNRESETONCLICK); });
  connect(beenden_, &QPushButton::clicked, this, [this] { run(&TProgAvr::BTNBEENDENCLICK); });
  connect(setSerNr_, &QPushButton::clicked, this, [this] { run(&TProgAvr::BTNSETSERNRCLICK); });
  // Must stay last: the sync touches every widget, and the pointers are not initialised before
  // they are created above.
  syncFromState();
}

void TProgAvrView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each time it opens, the focus is on "Datei neu laden", as the dialog defines it.
  reload_->setFocus();
}

void TProgAvrView::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The dialog grows with the wrapped lines of its labels and never gets smaller than they need.
  avr::keepLayoutMinimum(this, QSize(730, 350));
}

// Calls the given member function on the window object and then copies the state back, so a
// handler need not know about widgets. A new button should be connected through here, or its
// changes stay unseen until the next sync.
void TProgAvrView::run(void (TProgAvr::*handler)()) {
  (window_.*handler)();
  syncFromState();
}

// Ignored during a run, so Escape neither closes the dialog nor cancels the programming. Otherwise
// the handler of the close button runs first and QDialog then ends the dialog.
void TProgAvrView::reject() {
  if (window_.RUNNING) return;
  window_.BTNBEENDENCLICK();
  QDialog::reject();
}

// Copies in one direction only, from the window object to the widgets. It runs after each handler
// and repeatedly during a run, so anything slow added here slows the programming loop.
void TProgAvrView::syncFromState() {
  setWindowTitle(toQString(window_.Caption));
  avr::syncLabel(labelFName_, window_.LabelFName);
  avr::syncLabel(labelProz_, window_.LabelProz);
  avr::syncLabel(labelProzSize_, window_.LabelProzSize);
  avr::syncLabel(labelAnzData_, window_.LabelAnzData);
  avr::syncLabel(labelDataInfo_, window_.LabelDataInfo);
  avr::syncLabel(labelInfo_, window_.LabelInfo);
  avr::syncLabel(labelPages_, window_.LabelPages);
  avr::syncLabel(pages_, window_.LPages);
  // This colon has no label of its own in the window object and follows the visibility of the page
  // count.
  pagesDP_->setVisible(window_.LPages.visible);
  avr::syncLabel(fName_, window_.LSFName);
  avr::syncLabel(proz_, window_.LProz);
  avr::syncLabel(prozSize_, window_.LProzSize);
  avr::syncLabel(anzData_, window_.LAnzData);
  avr::syncLabel(dataInfo_, window_.LSDataInfo);
  avr::syncLabel(info_, window_.LInfo);
  avr::syncLabel(cause_, window_.LCause);
  // The dialog grows with the wrapped lines of its labels and never gets smaller than they need;
  // asked only when a text changed (a run syncs the dialog after every step).
  if (info_->text() != sizedInfo_ || cause_->text() != sizedCause_) {
    // Compared and stored after info_ and cause_ were synced above; done earlier, the size would
    // be worked out for the previous texts.
    sizedInfo_ = info_->text();
    sizedCause_ = cause_->text();
    avr::keepLayoutMinimum(this, QSize(730, 350));
  }
  avr::syncLabel(serienNr_, window_.LSerienNr);
  avr::syncLabel(serienNrDP_, window_.LSerienNrDP);
  avr::syncLabel(serNr_, window_.LSerNr);
  avr::syncLabel(store_, window_.LStore);
  avr::syncButton(setSerNr_, window_.BtnSetSerNr);
  avr::syncCheckBox(reload_, window_.CBReloadFile);
  avr::syncCheckBox(erase_, window_.ChErase);
  avr::syncCheckBox(verify_, window_.ChVerify);
  avr::syncCheckBox(verifyAll_, window_.ChVerifyAll);
  avr::syncCheckBox(setLock_, window_.ChSetLock);
  avr::syncCheckBox(reset_, window_.ChReset);
  avr::syncButton(progAvr_, window_.BtnProgAvr);
  avr::syncButton(res_, window_.BtnRes);
  avr::syncButton(resetOn_, window_.BtnResetOn);
  avr::syncButton(progCancel_, window_.BtnProgCancel);
  avr::syncButton(beenden_, window_.BtnBeenden);
  avr::syncProgressBar(progBar_, window_.ProgBar);
}

}  // namespace vardo
