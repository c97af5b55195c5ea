// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box: program icon, "AVR - Programmer" and the version that the main window copies
// into LCrVers before showing it. Its texts are the same in both languages.
#include "ui/Ui.h"

#include <string>

namespace vardo {

class TFCopyRight : public Window {
 public:
  const char* windowName() const override { return "TFCopyRight"; }

  std::string caption = "Copyright";
  std::string LCrTitle = "AVR - Programmer";
  std::string LCrVersCaption = "Version :";
  std::string LCrVers;  // set by TFMain.MI_COPYRIGHTCLICK from its version label
  std::string LCrDevices = "VARDO2  /  VARDO3";
  std::string BtnOk = "OK";

  void BTNOKCLICK();
};

}  // namespace vardo
