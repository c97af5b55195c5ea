// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Intel HEX files (format codes INTSTHEX and INTEXHEX), including the scrambled variant that
// starts with a marker line.
#include <string>

namespace vardo::RWFiles {

// Reads an Intel HEX file into the image buffer. Empty result = success, else the message.
std::string LOADINTELHEX(const std::string& fileName);
// Writes the image range of the buffer as an Intel HEX file. Empty result = success.
std::string SAVEINTELHEX(const std::string& fileName);

}  // namespace vardo::RWFiles
