// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixed description of the information block that firmware images carry (marker, version,
// processor code, fuse bytes, programming parameters, title), in German and in English.
#include "ui/Ui.h"

#include <cstdint>
#include <string>

namespace vardo {

class TFHlpProgSig : public Window {
 public:
  const char* windowName() const override { return "TFHlpProgSig"; }

  static const char* const kDescription;
  static const char* const kDescriptionEnglish;

  std::string caption = "Signatur";
  std::string description = kDescription;
  std::string BtnOk = "OK";

  void SETLANGUAGE(int32_t L);
  void BTNOKCLICK();
};

}  // namespace vardo
