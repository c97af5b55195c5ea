// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial-number dialog's view.
#include "ui/qt/QtUi.h"
#include "avr/TFSetBlSerNr.h"

#include <QDialog>

class QLineEdit;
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
  TFSetBlSerNr& window_;
  QSpinBox* serNr_;
  QSpinBox* prgNr_;
  QLineEdit* bestVar_;
};

}  // namespace vardo
