// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt side of the Ui port: message boxes (QMessageBox), file dialogs (QFileDialog), the busy
// cursor, pending events, and showing the core's windows through their registered views.
#include "ui/Colour.h"
#include "ui/Ui.h"

#include <QColor>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace vardo {

// What QtUi needs of a window's Qt view.
class WindowView {
 public:
  virtual ~WindowView() = default;
  virtual QWidget* widget() = 0;
  // Copies the window's state (texts, colours, flags) into the widgets.
  virtual void syncFromState() = 0;
};

class QtUi : public Ui {
 public:
  QtUi();            // installs itself as the Ui in use
  ~QtUi() override;  // puts the silent Ui back

  void registerView(Window& window, WindowView& view);
  void unregisterView(Window& window);
  WindowView* viewOf(const Window& window) const;
  // Parent of message boxes and file dialogs when no modal window is open.
  void setMainWidget(QWidget* widget) { mainWidget_ = widget; }
  // Called when the last open modal window has closed, before showWindow returns: the main window
  // is the active window again.
  std::function<void()> onModalWindowsClosed;
  int modalDepth() const { return modalDepth_; }

  Button messageBox(MsgKind kind, const std::string& text, Buttons buttons,
                    const std::string& caption) override;
  Button question(MsgKind kind, const std::string& text, Buttons buttons,
                  Button defaultButton) override;
  std::optional<std::string> openFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> saveFileDialog(const FileDialogRequest& request) override;
  void showWindow(Window& window, bool modal) override;
  void hideWindow(Window& window) override;
  void setBusyCursor(bool busy) override;
  void processEvents() override;
  void refresh(Window& window) override;
  // Draws and lets events through at most once per frame (ten a second): a run that calls it for
  // every page would otherwise keep the link waiting while its dialog is drawn.
  void progress(Window& window) override;
  static constexpr int kProgressFrameMs = 100;

 private:
  QWidget* dialogParent() const;
  Button runMessageBox(MsgKind kind, const std::string& text, Buttons buttons,
                       const std::string& caption, std::optional<Button> defaultButton);
  std::optional<std::string> runFileDialog(const FileDialogRequest& request, bool save);

  std::map<const Window*, WindowView*> views_;
  QWidget* mainWidget_ = nullptr;
  int modalDepth_ = 0;
  bool busy_ = false;
  QElapsedTimer lastProgress_;
};

// Core texts are UTF-8; bytes that are not (titles read from images) are taken as Latin-1.
QString toQString(const std::string& text);
std::string toStdString(const QString& text);
// The colour, or `fallback` for the theme default.
QColor toQColor(const Colour& colour, const QColor& fallback);

}  // namespace vardo
