// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The slot transfer dialog: task title, progress bar, current step and the cancel button. It has
// no close icon; Escape presses the cancel button. While a task runs it is shown without a loop
// of its own but takes the input of the application, so that the one thing a person can do while
// the task processes events is to cancel it.
#include "ui/qt/QtUi.h"
#include "slots/TFFlashSave.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vardo {

class TFFlashSaveView : public QDialog, public WindowView {
 public:
  explicit TFFlashSaveView(TFFlashSave& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 protected:
  void reject() override;

 private:
  TFFlashSave& window_;
  QLabel* title_;
  QProgressBar* bar_;
  QLabel* status_;
  QPushButton* cancel_;
};

}  // namespace vardo
