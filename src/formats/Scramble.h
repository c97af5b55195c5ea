// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scrambled variant of Intel HEX files: a marker line, then every line of more than three
// characters shifted character by character by a key stream that runs on through the whole file.
// The Intel HEX reader descrambles; scrambleIntelHexFile writes such files.
#include <array>
#include <cstdint>
#include <string>

namespace vardo::RWFiles {

// Line 1 of a scrambled file, exactly.
inline constexpr const char* SCRAMBLEMARKER = "A050098235634CX";

// The key table CA: 4096 entries of 6 bits, built from the values in common/Choices.h.
using ScrambleKeyTable = std::array<uint8_t, 4096>;
const ScrambleKeyTable& scrambleKeyTable();
// Start value of the running table index CC.
int32_t scrambleStartIndex();

// Lines of this length or shorter are neither scrambled nor counted in the key stream.
inline constexpr std::size_t kShortestScrambledLine = 4;

// Undoes the scrambling of one line in place and advances CC by one per character. Codes are
// taken modulo 256: a character below its key (which no scrambler writes) becomes a code of 193
// or more, which no record field accepts.
void descrambleLine(std::string& line, int32_t& CC);
// The scrambler's counterpart: adds the key to every character, modulo 256.
void scrambleLine(std::string& line, int32_t& CC);

// Writes `outputName` as the scrambled form of the Intel HEX file `inputName`: the marker line,
// then every line of the input as the Intel HEX reader sees it, lines ended by CR LF, so that the
// reader loads the same bytes from both files. Empty result = success, else the message.
std::string scrambleIntelHexFile(const std::string& inputName, const std::string& outputName);

}  // namespace vardo::RWFiles
