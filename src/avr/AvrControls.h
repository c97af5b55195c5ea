// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the controls of the AVR dialogs show and hold. A view copies these to its widgets; tests
// read them directly.
#include "ui/Colour.h"

#include <cstdint>
#include <string>

namespace vardo::avr {

struct Label {
  std::string caption;
  Colour background = colours::Default;  // the button face
  Colour textColour = colours::Black;
  bool visible = true;
  std::string tooltip = {};  // the whole text where the label shows it shortened
};

struct CheckBox {
  std::string caption;
  bool checked = false;
  bool enabled = true;
};

struct PushButton {
  std::string caption;
  bool enabled = true;
  bool visible = true;
};

// The running state of a dialog whose run lets events through (compare, read-back): while it
// runs, its start and close buttons are off and its cancel button is shown.
inline void setRunning(bool running, bool& flag, PushButton& start, PushButton& close, PushButton& cancel) {
  flag = running;
  start.enabled = !running;
  close.enabled = !running;
  cancel.visible = running;
}

struct ProgressBar {
  int32_t min = 0;
  int32_t max = 100;
  int32_t position = 0;
};

struct SpinEdit {
  int32_t min = 0;
  int32_t max = 0;
  int32_t value = 0;
  // Spin edits clamp what they are given to their range.
  void set(int32_t v) { value = v < min ? min : (v > max ? max : v); }
};

}  // namespace vardo::avr
