// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt views of the program's windows, created in the windows' order and registered with the Ui,
// and the main window's activation: the first display and the return from every modal window run
// TFMain.FORMACTIVATE.
#include "app/AppWindows.h"
#include "ui/qt/QtUi.h"
#include "app/TFMainView.h"
#include "avr/AvrDialogsView.h"
#include "dmxprog/TFProgOverDMXView.h"
#include "faderdesk/TF_FaderPultView.h"
#include "help/TFCopyRightView.h"
#include "help/TFHlpProgSigView.h"
#include "help/THelpProgKabelView.h"
#include "production/TFProductionView.h"
#include "slots/TFFlashSaveView.h"
#include "update/TFVardo2UpdateView.h"
#include "viewer/TFMemMapView.h"
#include "viewer/TShowRomView.h"

#include <QFont>

#include <memory>
#include <vector>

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
  std::unique_ptr<AvrDialogsView> avr;  // registers its four views itself
  std::unique_ptr<TShowRomView> ShowRom;
  std::unique_ptr<THelpProgKabelView> HelpProgKabel;
  std::unique_ptr<TFFlashSaveView> FFlashSave;
  std::unique_ptr<TFCopyRightView> FCopyRight;
  std::unique_ptr<TFProgOverDMXView> FProgOverDMX;
  // Made with the others at start: its toggle timers tick from then on, open or not.
  std::unique_ptr<TF_FaderPultView> FaderPult;
  std::unique_ptr<TFVardo2UpdateView> FVardo2Update;
  std::unique_ptr<TFHlpProgSigView> FHlpProgSig;
  std::unique_ptr<TFMemMapView> FMemMap;
  std::unique_ptr<TFProductionView> FProduction;

 private:
  // Makes the view of `window` as a child of the main view and registers it.
  template <class View, class W>
  void makeView(std::unique_ptr<View>& view, W& window);
  // The windows whose views this object registered, in creation order.
  std::vector<Window*> registered_;
  QFont oldFont_;  // the application font before the program's, back when the views go
};

}  // namespace vardo
