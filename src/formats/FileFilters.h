// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The filters of the image file dialogs, in the language of the messages (English for LANGUAGE 2,
// German otherwise), in the toolkit's form "Name (*.a *.b);;Name (*.c)".
#include <cstdint>
#include <string>

namespace vardo::RWFiles {

// One filter per kind of image file (Intel HEX, Motorola S-records, Tektronix, binary, hex dump),
// then all files.
std::string imageFileFilters();
// The entry of imageFileFilters() that fits files of `format` (all files for an unknown code).
std::string imageFileFilterFor(int32_t format);
// The filter of the programmer's firmware files (Intel HEX), then all files.
std::string firmwareFileFilters();

}  // namespace vardo::RWFiles
