// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hexadecimal helpers every reader and writer of image files shares: the fixed-position field
// conversion of the readers and DECHEX, the six-digit formatter of the writers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardo::RWFiles {

// Converts `piece` as a hexadecimal number (digits 0-9, A-F, a-f, nothing else: no sign, no
// blank, no prefix). Fails when the piece is empty, holds any other character, or its value needs
// more than 32 bits (leading zeros do not count).
std::optional<uint32_t> parseHex(std::string_view piece);

// The hexadecimal field of `width` characters at position `pos` of `line`, positions counted
// from 1. A field that the end of the line cuts short is converted from the digits that remain;
// a field that starts behind the end of the line is empty and fails, as does position 0.
std::optional<uint32_t> hexField(std::string_view line, std::size_t pos, std::size_t width);

// The low 24 bits of X as exactly six upper-case hexadecimal digits (-1 gives "FFFFFF").
// Writers take the last two characters for a byte and characters 3 to 6 for a 16-bit address.
void DECHEX(int32_t X, std::string& HEX);
std::string DECHEX(int32_t X);

// Upper-case hexadecimal digits of the low 4 * digits bits of `value`, appended to `out`
// (the writers' fast path; DECHEX is this with six digits).
void appendHex(std::string& out, uint32_t value, int digits);

}  // namespace vardo::RWFiles
