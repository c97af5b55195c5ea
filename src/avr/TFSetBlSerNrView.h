// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial-number dialog's view.
#include "ui/qt/QtUi.h"
#include "avr/TFSetBlSerNr.h"

#include <QDialog>

// Qt dialog that shows a TFSetBlSerNr and serves as its WindowView, with reject overridden so that
// closing passes through the window's cancel handler.
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vardo {

class TFSetBlSerNrView : public QDialog, public WindowView {
 public:
  explicit TFSetBlSerNrView(TFSetBlSerNr& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 protected:
  void reject() override;

 private:
  // Not owned; it must outlive the view.
  TFSetBlSerNr& window_;
  QSpinBox* serNr_;
  QSpinBox* prgNr_;
  QLineEdit* bestVar_;
  QLabel* ranges_;
  // Filled in order from LText1, LText2 and LText3.
  QLabel* texts_[3];
  QLabel* serNrLabel_;
  QLabel* prgNrLabel_;
  QLabel* bestVarLabel_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace vardo
