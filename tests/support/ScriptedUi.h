// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test doubles for the Ui and the clock: a Ui that records everything shown and answers from a
// queue, and a clock that moves only when the code under test sleeps.
#include "ui/Clock.h"
#include "ui/Ui.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardo::test {

struct ShownMessage {
  MsgKind kind;
  std::string text;
  Buttons buttons;
  std::string caption;
  std::optional<Button> defaultButton = std::nullopt;  // set by a question
};

class ScriptedUi : public Ui {
 public:
  ScriptedUi();   // installs itself
  ~ScriptedUi() override;  // puts the silent Ui back

  // Answers for the next message boxes, in order; without one the most cautious button is taken.
  std::deque<Button> answers;
  // A question without a queued answer is answered with its default button (a person pressing
  // Return) instead of the most cautious one.
  bool pressDefaultButton = false;
  // Answers for the next file dialogs (nullopt = the user cancelled).
  std::deque<std::optional<std::string>> fileAnswers;
  // Called when a window is shown (modal or not), by window name: the test acts "inside" it.
  std::map<std::string, std::function<void(Window&)>> onShow;

  std::vector<ShownMessage> messages;
  std::vector<FileDialogRequest> fileDialogs;
  std::vector<std::string> shownWindows;
  int processEventsCalls = 0;
  bool busy = false;
  // Called on every processEvents (e.g. to press a cancel button mid-run).
  std::function<void()> onProcessEvents;

  Button messageBox(MsgKind kind, const std::string& text, Buttons buttons,
                    const std::string& caption) override;
  Button question(MsgKind kind, const std::string& text, Buttons buttons,
                  Button defaultButton) override;
  std::optional<std::string> openFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> saveFileDialog(const FileDialogRequest& request) override;
  void showWindow(Window& window, bool modal) override;
  void hideWindow(Window& window) override;
  void setBusyCursor(bool b) override { busy = b; }
  void processEvents() override;

  // The texts of all messages shown so far.
  std::vector<std::string> texts() const;
};

// Virtual time: nowMs() moves only through sleepMs() and advance().
class VirtualClock : public Clock {
 public:
  VirtualClock();   // installs itself
  ~VirtualClock() override;  // puts the real clock back
  int64_t nowMs() override { return now; }
  void sleepMs(int64_t ms) override;
  void advance(int64_t ms) { sleepMs(ms); }
  int64_t now = 0;
  int64_t slept = 0;  // total of all sleeps
  // Called after every step of time (e.g. to let a simulator do its share of work).
  std::function<void(int64_t nowMs)> onAdvance;
};

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace vardo::test
