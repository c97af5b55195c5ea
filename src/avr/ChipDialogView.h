// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common view of the compare and read-back dialogs: status line in a bevelled frame, start
// button, progress bar, OK, and a cancel button while a run goes on.
#include "ui/qt/QtUi.h"
#include "avr/AvrControls.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vardo {

class ChipDialogView : public QDialog, public WindowView {
 public:
  struct Parts {
    const std::string& caption;
    const avr::Label& info;
    const avr::Label& cause;  // the second line under `info`
    const avr::PushButton& start;
    const avr::ProgressBar& bar;
    const avr::PushButton& ok;
    const avr::PushButton& cancel;
    const bool& running;
    std::function<void()> onStart;
    std::function<void()> onOk;
    std::function<void()> onCancel;
  };
  ChipDialogView(Parts parts, QWidget* parent);
  QWidget* widget() override { return this; }
  void syncFromState() override;

 protected:
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Parts parts_;
  QLabel* info_;
  QLabel* cause_;
  QString sizedInfo_, sizedCause_;  // the texts the minimum size was last asked for
  QPushButton* start_;
  QProgressBar* bar_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace vardo
