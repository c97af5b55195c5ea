// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The firmware update window's view: the current step, centred, and the progress bar.
#include "ui/qt/QtUi.h"
#include "update/TFVardo2Update.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace vardo {

class TFVardo2UpdateView : public QDialog, public WindowView {
 public:
  explicit TFVardo2UpdateView(TFVardo2Update& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 protected:
  // The window has no buttons: it goes when the update is over, not before.
  void reject() override {}

 private:
  TFVardo2Update& window_;
  QLabel* info_;
  QProgressBar* prog_;
};

}  // namespace vardo
