// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DMX programming dialog's view: copies TFProgOverDMX's state to its widgets and forwards
// clicks and the check box.
#include "ui/qt/QtUi.h"
#include "dmxprog/TFProgOverDMX.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vardo {

class TFProgOverDMXView : public QDialog, public WindowView {
 public:
  explicit TFProgOverDMXView(TFProgOverDMX& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 protected:
  // Escape and the window manager's close go through BtnBeenden, which does nothing during a run.
  void reject() override;

 private:
  void run(void (TFProgOverDMX::*handler)());

  TFProgOverDMX& window_;
  QLabel *fsTitel_, *versTitel1_, *versTitel3_, *versTitel2_, *infoTitel_;
  QLabel *fName_, *versNr_, *progDat_, *info_;
  QCheckBox* vProg_;
  QProgressBar *progBar_, *progBuffer_;
  QPushButton *start_, *cancel_, *beenden_;
};

}  // namespace vardo
