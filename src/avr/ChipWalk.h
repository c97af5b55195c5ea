// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The address walk that the verify and read-back dialogs share: reads the chip from address 0 to
// `stop` with 16-byte block reads (programmer firmware above 43) or byte reads, and hands every
// value to the dialog. A read whose values are not as expected is done again, up to twice, before
// its values count: one answer byte lost or changed on the link must not fail a good chip.
#include "avr/AvrControls.h"
#include "ui/Ui.h"

#include <array>
#include <cstdint>
#include <functional>

namespace vardo::avr {

// Where a run found the chip other than the buffer: the first such address, the byte the buffer
// holds there and the one the chip gave (-1: no answer came); `adr` -1 when there was none.
struct ChipDifference {
  int32_t adr = -1;
  int32_t expected = 0;
  int32_t read = -1;
};

// Called with each address and the chip's value there (-1 when a byte read timed out, or a later
// byte of a block did not come). Returning false ends the walk after the current step.
using ChipValueHandler = std::function<bool(int32_t adr, int32_t value)>;
// Whether a value read at an address can be taken as it stands (else the read is done again).
using ChipValueCheck = std::function<bool(int32_t adr, int32_t value)>;

// One step at `adr`: a block read (firmware above 43) or a byte read into values[0..n-1], done
// again up to twice while `accept` refuses a value. Returns n (16 or 1), or 0 when no block read
// got an answer at all.
int32_t readChipStep(int32_t adr, std::array<int32_t, 16>& values, const ChipValueCheck& accept);

// False when a block read got no answer or the handler ended the walk. Sets the bar's range and
// moves it after each step, letting the window process pending events. Without `accept`, a read
// is done again when a byte did not arrive.
bool walkChip(Window& window, ProgressBar& bar, int32_t stop, const ChipValueHandler& handle,
              const ChipValueCheck& accept = {});

}  // namespace vardo::avr
