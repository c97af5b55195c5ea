// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signature help window: the German description of the image information block.
#include "ui/qt/QtUi.h"
#include "help/TFHlpProgSig.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vardo {

class TFHlpProgSigView : public QDialog, public WindowView {
 public:
  explicit TFHlpProgSigView(TFHlpProgSig& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 private:
  TFHlpProgSig& window_;
  QPlainTextEdit* text_;
  QPushButton* ok_;
};

}  // namespace vardo
