// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programming dialog's view: copies TProgAvr's state to its widgets and forwards clicks.
#include "ui/qt/QtUi.h"
#include "avr/TProgAvr.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vardo {

class TProgAvrView : public QDialog, public WindowView {
 public:
  explicit TProgAvrView(TProgAvr& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 protected:
  // Escape and the window manager's close go through BtnBeenden, which is off during a run.
  void reject() override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void run(void (TProgAvr::*handler)());

  TProgAvr& window_;
  QLabel *labelFName_, *labelProz_, *labelProzSize_, *labelAnzData_, *labelDataInfo_, *labelInfo_;
  QLabel *fName_, *proz_, *prozSize_, *anzData_, *dataInfo_, *info_, *cause_;
  QLabel *serienNr_, *serienNrDP_, *serNr_, *store_;
  QLabel *labelPages_, *pagesDP_, *pages_;
  QPushButton* setSerNr_;
  QCheckBox *reload_, *erase_, *verify_, *verifyAll_, *setLock_, *reset_;
  QPushButton *progAvr_, *res_, *resetOn_, *progCancel_, *beenden_;
  QProgressBar* progBar_;
  QString sizedInfo_, sizedCause_;  // the texts the minimum size was last asked for
};

}  // namespace vardo
