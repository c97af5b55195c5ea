// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's Qt view: the menu bar built from TFMain::menu and the status panel. It copies
// TFMain's state to the widgets after every handler and forwards menu choices, keys, dropped files
// and the close request.
#include "ui/qt/QtUi.h"
#include "app/TFMain.h"

#include <QMainWindow>

#include <map>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMimeData;

namespace vardo {

class MemMapStripWidget;

class TFMainView : public QMainWindow, public WindowView {
 public:
  explicit TFMainView(TFMain& window, QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void syncFromState() override;

  // Runs a handler of the window and shows the state it left; ignored while another handler runs
  // (a click that arrives while a long command lets events through).
  void runHandler(const std::function<void()>& handler);
  bool handlerRunning() const { return handlerRunning_; }
  // What a drop of `mime` does: true when it names a local file, which is then opened (after the
  // drop has finished, from the event loop).
  bool dropFiles(const QMimeData* mime);

  // The widgets, for tests.
  QAction* actionOf(const std::string& control) const;
  QMenu* menuOf(const std::string& control) const;
  QLabel* labelOf(const std::string& control) const;
  MemMapStripWidget* memMapStrip() const { return strip_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildMenu();
  void buildPanel();
  void syncMenu();
  void syncLabel(QLabel* label, const PanelLabel& state);

  TFMain& window_;
  std::map<std::string, QAction*> actions_;  // items and separators
  std::map<std::string, QMenu*> menus_;      // submenus
  std::size_t builtEntryCount_ = 0;
  std::map<std::string, QLabel*> labels_;    // panel labels by control name
  bool handlerRunning_ = false;
  MemMapStripWidget* strip_ = nullptr;
};

}  // namespace vardo
