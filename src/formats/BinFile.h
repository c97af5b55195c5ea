// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Binary files (format code BINFILE): the raw bytes of the image, no header.
#include <string>

namespace vardo::RWFiles {

// Loads byte n of the file at address n (at most 16777215 bytes; further bytes are ignored).
// Empty result = success.
std::string LOADBINFILE(const std::string& fileName);
// Writes the bytes of MEMSTARTADR .. MEMSTOPADR; the start address is not recorded.
std::string SAVEBINFILE(const std::string& fileName);

}  // namespace vardo::RWFiles
