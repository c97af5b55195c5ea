// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedUi.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vardo::test {

// Stands in for the user interface, the clock and the file system's scratch space, so that a test
// runs without a person, without waiting and without leftovers. ScriptedUi and VirtualClock
// install themselves when constructed and uninstall when destroyed, so they must outlive the code
// that uses them. Each dialog is recorded first and then answered from a queue the test filled,
// with a fallback when that queue is empty.
ScriptedUi::ScriptedUi() { setUi(this); }
ScriptedUi::~ScriptedUi() { setUi(nullptr); }

Button ScriptedUi::messageBox(MsgKind kind, const std::string& text, Buttons buttons,
                              const std::string& caption) {
  messages.push_back({kind, text, buttons, caption});
  if (!answers.empty()) {
    Button b = answers.front();
    answers.pop_front();
    return b;
  }
  return cautiousButton(buttons);
}

Button ScriptedUi::question(MsgKind kind, const std::string& text, Buttons buttons,
                           Button defaultButton) {
  // Must be read before messageBox() takes an answer: with one answer queued, the queue is empty
  // afterwards and the default would replace that answer.
  const bool byDefault = pressDefaultButton && answers.empty();
  Button pressed = messageBox(kind, text, buttons, {});
  if (byDefault) pressed = defaultButton;
  // The record that messageBox() has just added.
  messages.back().defaultButton = defaultButton;
  return pressed;
}

std::optional<std::string> ScriptedUi::openFileDialog(const FileDialogRequest& request) {
  fileDialogs.push_back(request);
  // With no answer queued the dialog returns no file.
  if (fileAnswers.empty()) return std::nullopt;
  auto a = fileAnswers.front();
  fileAnswers.pop_front();
  return a;
}

std::optional<std::string> ScriptedUi::saveFileDialog(const FileDialogRequest& request) {
  return openFileDialog(request);
}

void ScriptedUi::showWindow(Window& window, bool modal) {
  shownWindows.push_back(window.windowName());
  window.visible = true;
  auto it = onShow.find(window.windowName());
  // The handler sees the window visible and plays its whole use; a modal window is hidden once it
  // returns.
  if (it != onShow.end()) it->second(window);
  if (modal) window.visible = false;
}

void ScriptedUi::hideWindow(Window& window) { window.visible = false; }

void ScriptedUi::processEvents() {
  ++processEventsCalls;
  if (onProcessEvents) onProcessEvents();
}

std::vector<std::string> ScriptedUi::texts() const {
  std::vector<std::string> t;
  for (const auto& m : messages) t.push_back(m.text);
  return t;
}

VirtualClock::VirtualClock() { setClock(this); }
VirtualClock::~VirtualClock() { setClock(nullptr); }

void VirtualClock::sleepMs(int64_t ms) {
  // Zero or negative times neither move the clock nor call onAdvance. From now = 1000, sleepMs(50)
  // passes 1050 to it.
  if (ms <= 0) return;
  now += ms;
  slept += ms;
  if (onAdvance) onAdvance(now);
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vardo-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so tmpl then holds the real path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away rights to the folder, without which its entries could not be
  // removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vardo::test
