// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one door to what needs a person or the event loop: message boxes, file dialogs, showing
// other windows, the busy cursor and "process pending events". The desktop program implements it
// with Qt, vardo-cli on the console, and the tests with a scripted double.
#include <optional>
#include <string>
#include <vector>

namespace vardo {

enum class MsgKind { Error, Information, Warning, Confirmation, Plain };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class Button { Ok, Cancel, Yes, No, Save, Discard };

struct FileDialogRequest {
  std::string title;
  std::string initialDir;   // folder the dialog opens in
  std::string filter;       // e.g. "Intel HEX (*.hex);;All files (*)"
  std::string selectedFilter;  // the entry of `filter` chosen at first (empty: the first)
  std::string fileName;     // proposed file name (save dialogs)
};

// Base of every window class of the core. A view (Qt) or a test finds the window by its name.
class Window {
 public:
  virtual ~Window() = default;
  virtual const char* windowName() const = 0;
  bool visible = false;
};

class Ui {
 public:
  virtual ~Ui() = default;
  // Shows a modal message box and returns the button pressed.
  virtual Button messageBox(MsgKind kind, const std::string& text, Buttons buttons,
                            const std::string& caption = {}) = 0;
  // A message box that asks before something is destroyed: `defaultButton` is the one that
  // Return presses (the cautious one). Without a toolkit a plain message box serves.
  virtual Button question(MsgKind kind, const std::string& text, Buttons buttons,
                          Button defaultButton) {
    (void)defaultButton;
    return messageBox(kind, text, buttons);
  }
  virtual std::optional<std::string> openFileDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> saveFileDialog(const FileDialogRequest& request) = 0;
  // Shows another window. A modal show returns when the window has been closed again.
  virtual void showWindow(Window& window, bool modal) = 0;
  virtual void hideWindow(Window& window) = 0;
  // Hourglass while the programmer is busy; restored before any message box.
  virtual void setBusyCursor(bool busy) = 0;
  // Lets the window system handle what is pending (clicks on a cancel button, repaints).
  virtual void processEvents() = 0;
  // Tells a window's view that its state changed and should be drawn again.
  virtual void refresh(Window& window) { (void)window; }
  // One step of a long loop (a page programmed, a block read): the window's new state and a
  // chance for the window system to handle what is pending, such as a click on a cancel button.
  // A front end may take it less often than it is called; by default it does both every time.
  virtual void progress(Window& window) {
    refresh(window);
    processEvents();
  }
};

// The most cautious button of a set (Cancel, else No, else Ok): what closing a box without a
// choice means.
Button cautiousButton(Buttons buttons);

// The Ui in use. Never null: without an installed one a silent Ui answers every question with
// its most cautious button (Cancel, else No, else Ok) and shows nothing.
Ui& ui();
// Installs `u` (not owned); nullptr goes back to the silent Ui.
void setUi(Ui* u);

}  // namespace vardo
