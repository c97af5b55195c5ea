// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main-menu command "VARDO  update" (MI_Vardo2Update): restart the programmer into its
// bootloader, let the user pick a firmware file, write it with TFVardo2Update, and restart the
// programmer's application, also when no file was picked or the update failed. The main window
// gives it what it needs of it through UpdateMenuFrame.
#include "update/TFVardo2Update.h"

#include <functional>
#include <string>

namespace vardo {

// Empty functions are skipped (lkorr: text unchanged).
struct UpdateMenuFrame {
  std::function<void(const std::string&)> setStatus;     // StatusMsg := text
  std::function<void()> refreshInfo;                     // TFMain.REFRESHINFO
  std::function<std::string(const std::string&)> lkorr;  // TFMain.LKORR
  std::function<void()> fileNameVisible;                 // TFMain.FILENAMEVISIBLE
};

// TFMain.MI_VARDO2UPDATECLICK.
void MI_VARDO2UPDATECLICK(TFVardo2Update& window, const UpdateMenuFrame& frame);

// The handler for the menu entry "MI_Vardo2Update", bound to `window` and `frame` (both must
// outlive it): menu.at("MI_Vardo2Update").handler = updateMenuHandler(window, frame).
std::function<void()> updateMenuHandler(TFVardo2Update& window, const UpdateMenuFrame& frame);

}  // namespace vardo
