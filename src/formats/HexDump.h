// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hex-dump files (format code HEXFILE): a text listing of addresses and byte values.
#include <cstdint>
#include <string>

namespace vardo::RWFiles {

// Reads a hex dump: per line an optional address token (three or more characters) and then data
// tokens (one or two characters), separated by blanks. Empty result = success.
std::string LOADHEXDUMP(const std::string& fileName);
// Writes the image range as lines of the address (6 digits), four blanks and up to 16 bytes,
// each byte followed by one blank.
std::string SAVEHEXDUMP(const std::string& fileName);

// The token reader of LOADHEXDUMP. P1 is the start of the current token and P2 the position just
// behind it, counted from 1 in the line with one blank added at each end.
struct TokenPos {
  int32_t P1 = 1;
  int32_t P2 = 1;
};
// Starts at the beginning of S and reads its first token.
void LOADFIRSTDATA(TokenPos& pos, int32_t& DATA, bool& LONG, bool& ERROR, const std::string& S);
// Reads the token behind the previous one. DATA: its value; LONG: it is longer than two
// characters; ERROR: there is no further token, or it is not a hexadecimal number.
void LOADNEXTDATA(TokenPos& pos, int32_t& DATA, bool& LONG, bool& ERROR, const std::string& S);

}  // namespace vardo::RWFiles
