// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Ui.h"

#include "ui/Clock.h"

#include <chrono>
#include <thread>

namespace vardo {

// Holds the process-wide Ui and Clock behind two pointers that are not owned. Both start at
// built-in objects and return to them when null is installed, so ui() and clock() can hand out
// references without a check. The built-in Ui shows nothing, answers message boxes through
// cautiousButton and returns no file from its dialogs.
Button cautiousButton(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return Button::Ok;
    case Buttons::YesNo: return Button::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::SaveDiscardCancel: return Button::Cancel;
  }
  return Button::Ok;
}

namespace {

class SilentUi : public Ui {
 public:
  Button messageBox(MsgKind, const std::string&, Buttons buttons, const std::string&) override {
    return cautiousButton(buttons);
  }
  std::optional<std::string> openFileDialog(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> saveFileDialog(const FileDialogRequest&) override { return std::nullopt; }
  // A modal window counts as closed again at once, since nobody could close it; any other stays
  // visible until hideWindow.
  void showWindow(Window& window, bool modal) override { window.visible = !modal; }
  void hideWindow(Window& window) override { window.visible = false; }
  void setBusyCursor(bool) override {}
  void processEvents() override {}
};

SilentUi silentUi;
Ui* currentUi = &silentUi;

SteadyClock steadyClock;
Clock* currentClock = &steadyClock;

}  // namespace

Ui& ui() { return *currentUi; }
void setUi(Ui* u) { currentUi = u ? u : &silentUi; }

int64_t SteadyClock::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepMs(int64_t ms) {
  // Zero and negative waits return at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& clock() { return *currentClock; }
void setClock(Clock* c) { currentClock = c ? c : &steadyClock; }

}  // namespace vardo
