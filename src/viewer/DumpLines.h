// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line layouts of the hex-dump viewer: a label, 16 bytes in hexadecimal and the same bytes
// as characters.
#include <array>
#include <cstdint>
#include <string>

namespace vardo::ShRom {

using DumpBytes = std::array<int32_t, 16>;

// Upper-case hexadecimal with at least `digits` digits.
std::string hexDigits(int64_t value, int digits);
// The 16 bytes ("XX " each; "-- " for a byte that did not arrive), three blanks and the
// character column (32 .. 126 as themselves, everything else as ".").
std::string bytesAndChars(const DumpBytes& bytes);

// "  AAAAAA      ..." (target flash, image buffer).
std::string addressLine(int64_t address, const DumpBytes& bytes);
// "  AAAA      ..." (programmer working memory).
std::string ramLine(int64_t address, const DumpBytes& bytes);
// " S<sector>/OOOO   ..." (programmer flash sector).
std::string sectorLine(int32_t sector, int32_t offset, const DumpBytes& bytes);

}  // namespace vardo::ShRom
