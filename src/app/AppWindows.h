#pragma once
// The windows of the program, created once at start in their fixed order and kept until the end.
// The main window comes first and its creation (FORMCREATE) runs before any other window exists.
#include "app/TFMain.h"
#include "help/TFCopyRight.h"
#include "help/TFHlpProgSig.h"
#include "help/THelpProgKabel.h"

#include <memory>

namespace vardo {

class AppWindows {
 public:
  AppWindows();
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  std::unique_ptr<TFMain> FMain;
  std::unique_ptr<THelpProgKabel> HelpProgKabel;
  std::unique_ptr<TFCopyRight> FCopyRight;
  std::unique_ptr<TFHlpProgSig> FHlpProgSig;
};

}  // namespace vardo
