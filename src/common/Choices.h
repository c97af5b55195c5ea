#pragma once
// Values that the design of this system leaves open and that two sides must agree on: the
// program and the simulated programmer (vardo-sim), or the Intel HEX reader and the scrambler.
// They live here, once, and both sides include this header.
#include <array>
#include <cstdint>

namespace vardo::choices {

// Sections are added by the units that need them (scrambled Intel HEX, fixture bootloader frames,
// tunnel opening, word masks, ...).

}  // namespace vardo::choices
