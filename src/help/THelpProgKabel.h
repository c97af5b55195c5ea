// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pin-out of the programming cable: for each of the six lines the pin on the programmer plug,
// on the needle adapter and on the Sub-D socket. Captions in German and English; the view draws
// the three connectors.
#include "ui/Ui.h"

#include <array>
#include <cstdint>
#include <string>

namespace vardo {

class THelpProgKabel : public Window {
 public:
  struct CableLine {
    int32_t progPlug;       // pin on the programmer plug (6 pins)
    int32_t needleAdapter;  // pin on the needle adapter (6 pins)
    int32_t subD;           // pin on the Sub-D socket
    const char* signal;
  };
  static const std::array<CableLine, 6> kLines;

  const char* windowName() const override { return "THelpProgKabel"; }

  // Captions (the window definition holds the German ones).
  std::string caption = "Kabelbelegung";
  std::string LTitle = "Belegung des Programmierkabels";
  std::string LProgPlug = "Programmer-Stecker";
  std::string LNeedle = "Nadeladapter";
  std::string LSubD = "Sub-D-Buchse";
  std::string LSignal = "Signal";
  std::string LPinView = "Ansicht auf die Steckseite";
  std::string BtnOk = "OK";

  // German captions for 1, English for 2; any other value changes nothing.
  void SETLANGUAGE(int32_t L);
  void BTNOKCLICK();
};

}  // namespace vardo
