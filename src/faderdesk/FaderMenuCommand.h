// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main-menu command "Fader-Pult" (MI_FaderPult): open the link, check the programmer, show
// the fader desk, close the link, refresh the main window. The main window gives it what it needs
// of it through FaderMenuFrame.
#include "faderdesk/TF_FaderPult.h"

#include <functional>

namespace vardo {

struct FaderMenuFrame {
  std::function<void()> refreshInfo;  // TFMain.REFRESHINFO (skipped when empty)
};

// The message when the programmer does not answer, German and English.
inline constexpr const char* kFaderNoConnection = "Keine Verbindung zum Vardo --> COM-Port pruefen";
inline constexpr const char* kFaderNoConnectionEnglish = "No connection to the Vardo --> check the COM port";

// TFMain.MI_FADERPULTCLICK.
void MI_FADERPULTCLICK(TF_FaderPult& desk, const FaderMenuFrame& frame);

// The handler for the menu entry "MI_FaderPult", bound to `desk` and `frame` (both must outlive
// it): menu.at("MI_FaderPult").handler = faderMenuHandler(desk, frame).
std::function<void()> faderMenuHandler(TF_FaderPult& desk, const FaderMenuFrame& frame);

}  // namespace vardo
