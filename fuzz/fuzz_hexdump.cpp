// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: LOADHEXDUMP on any file (see ReaderTarget.h for what is checked).
#include "ReaderTarget.h"
#include "formats/HexDump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return vardo::fuzz::loadAndRoundTrip(vardo::RWFiles::LOADHEXDUMP, data, size);
}
