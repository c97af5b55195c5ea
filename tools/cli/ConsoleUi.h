// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Ui of vardo-cli: messages go to stderr, questions and file dialogs are answered from flags
// given on the command line. It never prompts.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/Ui.h"

namespace vardo::cli {

// Where every message shown also goes, as (kind, text) with kind "error", "warning", "question",
// "info" or "message": vardo-cli's --json report. Nothing by default.
inline std::function<void(const char*, const std::string&)>& messageSink() {
  static std::function<void(const char*, const std::string&)> sink;
  return sink;
}

class ConsoleUi : public Ui {
 public:
  explicit ConsoleUi(std::FILE* out = stderr) : out_(out) {}

  // The answer to every question (--yes / --no). Without one a question gets its most cautious
  // button: Cancel, else No, else Ok.
  std::optional<Button> answer;
  // What the open-file and save-file dialogs answer (--open=PATH / --save=PATH); without one the
  // dialog counts as cancelled.
  std::optional<std::string> openFile;
  std::optional<std::string> saveFile;

  // Counts of what was shown, for the command's exit code.
  int errorsShown = 0;
  int messagesShown = 0;

  // Takes --yes, --no, --open=PATH and --save=PATH out of `args`; the other arguments stay in
  // their order. False (with `error` set) for a flag without its value or for --yes with --no.
  bool takeFlags(std::vector<std::string>& args, std::string& error);
  // How the flags read in a command's usage line.
  static const char* flagsUsage() { return "[--yes|--no] [--open=PATH] [--save=PATH]"; }

  Button messageBox(MsgKind kind, const std::string& text, Buttons buttons,
                    const std::string& caption = {}) override;
  std::optional<std::string> openFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> saveFileDialog(const FileDialogRequest& request) override;
  void showWindow(Window& window, bool modal) override;
  void hideWindow(Window& window) override;
  void setBusyCursor(bool) override {}
  void processEvents() override {}

 private:
  std::FILE* out_;
};

// The button of `buttons` that `wanted` stands for (Yes ~ Ok, No ~ Cancel), or the most cautious
// one when there is no wish.
Button pickButton(Buttons buttons, std::optional<Button> wanted);

// Installs a ConsoleUi for the lifetime of the object and puts the silent Ui back afterwards.
class ConsoleUiScope {
 public:
  explicit ConsoleUiScope(ConsoleUi& ui) { setUi(&ui); }
  ~ConsoleUiScope() { setUi(nullptr); }
  ConsoleUiScope(const ConsoleUiScope&) = delete;
  ConsoleUiScope& operator=(const ConsoleUiScope&) = delete;
};

}  // namespace vardo::cli
