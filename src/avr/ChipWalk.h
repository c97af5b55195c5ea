#pragma once
// The address walk that the verify and read-back dialogs share: reads the chip from address 0 to
// `stop` with 16-byte block reads (programmer firmware above 43) or byte reads, and hands every
// value to the dialog.
#include "avr/AvrControls.h"
#include "ui/Ui.h"

#include <cstdint>
#include <functional>

namespace vardo::avr {

// Called with each address and the chip's value there (-1 when a byte read timed out, or a later
// byte of a block did not come). Returning false ends the walk after the current step.
using ChipValueHandler = std::function<bool(int32_t adr, int32_t value)>;

// False when a block read got no answer or the handler ended the walk. Sets the bar's range and
// moves it after each step, letting the window process pending events.
bool walkChip(Window& window, ProgressBar& bar, int32_t stop, const ChipValueHandler& handle);

}  // namespace vardo::avr
