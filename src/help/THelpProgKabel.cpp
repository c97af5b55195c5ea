// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/THelpProgKabel.h"

namespace vardo {

// Holds the cable's wiring table and switches the captions between two languages. Each row gives
// the pins of one line on programmer plug, needle adapter and Sub-D socket: MOSI is on 2, 4 and 7.
// A pin may occur once per column, since the view takes the first match.
const std::array<THelpProgKabel::CableLine, 6> THelpProgKabel::kLines{{
    {1, 6, 5, "GND"},
    {2, 4, 7, "MOSI"},
    {3, 1, 2, "MISO"},
    {4, 3, 6, "SCK"},
    {5, 5, 3, "RESET"},
    {6, 2, 1, "+5V"},
}};

void THelpProgKabel::SETLANGUAGE(int32_t L) {
  if (L == 1) {
    caption = "Kabelbelegung";
    LTitle = "Belegung des Programmierkabels";
    LProgPlug = "Programmer-Stecker";
    LNeedle = "Nadeladapter";
    LSubD = "Sub-D-Buchse";
    LSignal = "Signal";
    LPinView = "Ansicht auf die Steckseite";
  } else if (L == 2) {
    caption = "Program connector";
    LTitle = "Pin-out of the programming cable";
    LProgPlug = "Programmer plug";
    LNeedle = "Needle adapter";
    LSubD = "Sub-D socket";
    LSignal = "Signal";
    LPinView = "View onto the mating side";
  }
}

void THelpProgKabel::BTNOKCLICK() { ui().hideWindow(*this); }

}  // namespace vardo
