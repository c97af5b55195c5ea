// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/HexField.h"

namespace vardo::RWFiles {
namespace {

// Converts between hexadecimal text and 32-bit values: parseHex() is the strict conversion behind
// hexField(), and appendHex() the formatter behind both DECHEX forms.
int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

std::optional<uint32_t> parseHex(std::string_view piece) {
  if (piece.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : piece) {
    int d = hexDigitValue(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(d);
    // Tested after every digit, so the 64-bit value cannot overflow however long the piece is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<uint32_t> hexField(std::string_view line, std::size_t pos, std::size_t width) {
  if (pos == 0 || pos > line.size()) return std::nullopt;
  // substr() shortens the width at the line end: position 4, width 4 in "12345" gives "45".
  return parseHex(line.substr(pos - 1, width));
}

void appendHex(std::string& out, uint32_t value, int digits) {
  // Highest digit first: six digits start at shift 20, so 0x1234 becomes "001234".
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

void DECHEX(int32_t X, std::string& HEX) {
  HEX.clear();
  appendHex(HEX, static_cast<uint32_t>(X), 6);
}

std::string DECHEX(int32_t X) {
  std::string hex;
  DECHEX(X, hex);
  return hex;
}

}  // namespace vardo::RWFiles
