// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fader desk's Qt view: 24 vertical sliders (255 at the top) with their channel and value
// labels, the spin edits, toggle buttons and buttons of the desk, and the three QTimers that call
// the desk's timer handlers. It only draws the desk's state and forwards what a person does.
#include "ui/qt/QtUi.h"
#include "faderdesk/TF_FaderPult.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace vardo {

class TF_FaderPultView : public QDialog, public WindowView {
 public:
  explicit TF_FaderPultView(TF_FaderPult& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;
  // Every way the dialog ends (Btn_Exit, its close control, Escape) runs the desk's closing steps.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildFaders();
  QWidget* buildControls();
  QSpinBox* spinEdit(SpinEdit& edit);
  // Runs a handler of the desk, then shows the new state.
  void run(const std::function<void()>& handler);
  void syncTimers();

  TF_FaderPult& window_;
  std::array<QSlider*, TF_FaderPult::kFaderCount> sliders_{};
  std::array<QLabel*, TF_FaderPult::kFaderCount> adrLabels_{};
  std::array<QLabel*, TF_FaderPult::kFaderCount> valLabels_{};
  std::array<std::pair<QSpinBox*, SpinEdit*>, 5> spins_{};
  std::size_t spinCount_ = 0;
  QPushButton* blackout_ = nullptr;
  QPushButton* faden_ = nullptr;
  QLabel* lda_ = nullptr;
  QTimer* sendTimer_ = nullptr;
  QTimer* toggleTimer1_ = nullptr;
  QTimer* toggleTimer2_ = nullptr;
  std::vector<std::pair<QLabel*, const std::string*>> labelTexts_;
  std::vector<std::pair<QAbstractButton*, const std::string*>> buttonTexts_;
  std::array<std::string, 4> quickLoadCaptions_;
};

}  // namespace vardo
