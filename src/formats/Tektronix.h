// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tektronix hex files: standard (format code TEKTHEX) and extended (TEKTEXHEX).
#include <string>

namespace vardo::RWFiles {

// Empty result = success, else the message to show.
std::string LOADTEKTRONICS(const std::string& fileName);
std::string SAVETEKTRONICS(const std::string& fileName);
std::string LOADTEKTRONICSEXT(const std::string& fileName);
std::string SAVEEXTTEKTRONICS(const std::string& fileName);

}  // namespace vardo::RWFiles
