#pragma once
// The Qt views of the program's windows, created in the windows' order and registered with the Ui,
// and the main window's activation: the first display and the return from every modal window run
// TFMain.FORMACTIVATE.
#include "app/AppWindows.h"
#include "app/QtUi.h"
#include "app/TFMainView.h"
#include "help/TFCopyRightView.h"
#include "help/TFHlpProgSigView.h"
#include "help/THelpProgKabelView.h"

#include <memory>

namespace vardo {

class AppViews {
 public:
  AppViews(AppWindows& windows, QtUi& ui);
  ~AppViews();
  AppViews(const AppViews&) = delete;
  AppViews& operator=(const AppViews&) = delete;

  // Shows the main window centred on the screen; its first activation follows from the event loop.
  void showMainWindow();
  // FORMACTIVATE, then the main window shows the new state.
  void activateMainWindow();

  AppWindows& windows;
  QtUi& qtUi;
  std::unique_ptr<TFMainView> FMain;
  std::unique_ptr<THelpProgKabelView> HelpProgKabel;
  std::unique_ptr<TFCopyRightView> FCopyRight;
  std::unique_ptr<TFHlpProgSigView> FHlpProgSig;
};

}  // namespace vardo
