// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/DumpLines.h"

#include <cstdio>

namespace vardo::ShRom {

// Formats hex-dump lines: each line function puts its own label before the columns from
// bytesAndChars, and hexDigits supplies the digits for both.
std::string hexDigits(int64_t value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

std::string bytesAndChars(const DumpBytes& bytes) {
  std::string hex;
  std::string chars;
  for (int32_t b : bytes) {
    // A byte that never arrived (a negative read result) must not pass for erased flash.
    hex += (b < 0 ? std::string("--") : hexDigits(b & 0xFF, 2)) + " ";
    // A missing (negative) byte fails the range test and shows as a dot; 65 gives "41 " on the
    // left and "A" here.
    chars.push_back(b >= 32 && b <= 126 ? static_cast<char>(b) : '.');
  }
  return hex + "   " + chars;
}

std::string addressLine(int64_t address, const DumpBytes& bytes) {
  // Address 0x1F0 is padded to "0001F0", which keeps the columns aligned.
  return "  " + hexDigits(address, 6) + "      " + bytesAndChars(bytes);
}

std::string ramLine(int64_t address, const DumpBytes& bytes) {
  return "  " + hexDigits(address, 4) + "      " + bytesAndChars(bytes);
}

std::string sectorLine(int32_t sector, int32_t offset, const DumpBytes& bytes) {
  return " S" + std::to_string(sector) + "/" + hexDigits(offset, 4) + "   " + bytesAndChars(bytes);
}

}  // namespace vardo::ShRom
