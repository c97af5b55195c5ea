// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixed German description of the information block that firmware images carry (marker,
// version, processor code, fuse bytes, programming parameters, title). Only the window caption
// follows the language; the description itself is German in both languages.
#include "ui/Ui.h"

#include <cstdint>
#include <string>

namespace vardo {

class TFHlpProgSig : public Window {
 public:
  const char* windowName() const override { return "TFHlpProgSig"; }

  static const char* const kDescription;

  std::string caption = "Signatur";
  std::string BtnOk = "OK";

  void SETLANGUAGE(int32_t L);
  void BTNOKCLICK();
};

}  // namespace vardo
