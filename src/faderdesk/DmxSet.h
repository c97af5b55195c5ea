// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DMX values set from a script (vardo-cli dmx-set): the programmer puts them on the DMX line and
// keeps sending them until the caller lets go.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vardo::UFaderPult {

struct DmxValue {
  int32_t channel;  // 1 .. 512
  int32_t value;    // 0 .. 255
};

enum class DmxSetResult {
  Done,          // the values were on the line until `hold` returned
  NoProgrammer,  // no programmer answered
  Bootloader,    // the programmer's bootloader answered: it has no DMX output
};

// Opens the link (CoTypVar::AKTPORT, CoTypVar::BAUD), checks the programmer, switches it to DMX
// operation with the output on and writes the values in rising channel order (a later value for
// the same channel wins). With `clearOthers` every other channel is set to 0 as well. Then runs
// `hold`, switches the output off and closes the link.
DmxSetResult dmxSetAndHold(const std::vector<DmxValue>& values, bool clearOthers,
                           const std::function<void()>& hold);

// "CH=VALUE" with CH 1..512 and VALUE 0..255, both decimal: false with `error` set otherwise.
bool parseDmxValue(const std::string& text, DmxValue& out, std::string& error);

}  // namespace vardo::UFaderPult
