// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hex-dump window: the dump in a fixed-pitch text box, the four sources, the block or sector
// number, "Einlesen" and "Beenden".
#include "ui/qt/QtUi.h"
#include "viewer/TShowRom.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vardo {

class TShowRomView : public QDialog, public WindowView {
 public:
  explicit TShowRomView(TShowRom& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 private:
  TShowRom& window_;
  QPlainTextEdit* romWin_;
  QPushButton* ok_;
  QSpinBox* adr_;
  QLabel* adrLabel_;
  QPushButton* read_;
  QRadioButton* sources_[4];
};

}  // namespace vardo
