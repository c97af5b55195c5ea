// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main-menu command "Prog. ueber DMX" (MI_ProgOverDMX): refuse an empty buffer, open the link,
// check the programmer, show TFProgOverDMX, close the link, refresh the main window. The main
// window gives it what it needs of it through DmxProgMenuFrame.
#include "dmxprog/TFProgOverDMX.h"

#include <functional>
#include <string>

namespace vardo {

// Empty functions are skipped (lkorr: text unchanged).
struct DmxProgMenuFrame {
  std::function<void()> clearStatus;                      // StatusMsg := empty
  std::function<void()> refreshInfo;                      // TFMain.REFRESHINFO
  std::function<void()> setLanguage;                      // TFMain.SETLANGUAGE(LANGUAGE)
  std::function<std::string(const std::string&)> lkorr;   // TFMain.LKORR
};

// TFMain.MI_PROGOVERDMXCLICK.
void MI_PROGOVERDMXCLICK(TFProgOverDMX& dialog, const DmxProgMenuFrame& frame);

// The handler for the menu entry "MI_ProgOverDMX", bound to `dialog` and `frame` (both must
// outlive it): menu.at("MI_ProgOverDMX").handler = dmxProgMenuHandler(dialog, frame).
std::function<void()> dmxProgMenuHandler(TFProgOverDMX& dialog, const DmxProgMenuFrame& frame);

}  // namespace vardo
