// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Values that the design of this system leaves open and that two sides must agree on: the
// program and the simulated programmer (vardo-sim), or the Intel HEX reader and the scrambler.
// They live here, once, and both sides include this header.
#include <array>
#include <cstdint>

namespace vardo::choices {

// Sections are added by the units that need them (scrambled Intel HEX, fixture bootloader frames,
// tunnel opening, word masks, ...).

// --- Fixture bootloader and programmer bootloader (program: protocol, dmxprog, update; vardo-sim) ---
// Channels 1..4 of the DMX bootloader frame: fixtures enter (command 10) or leave (command 11)
// their bootloader only when these four values head the frame.
inline constexpr std::array<uint8_t, 4> kDmxBootFrameSignature{0x56, 0x42, 0x4C, 0x35};
// The three tunnel bytes between "240, 240" and "129" of the tunnel opening. All below 128, so a
// bootloader never mistakes them for a command or a word prefix.
inline constexpr std::array<uint8_t, 3> kTunnelOpenSignature{0x54, 0x55, 0x4E};
// The two 7-bit masks of a data word (fixture bootloader and programmer bootloader alike): the body
// of a byte b is (b ^ mask) & 0x7F, with kWordMaskLow for b < 128 (prefix 254) and kWordMaskHigh
// for b >= 128 (prefix 255). The receiver recovers b by the same exclusive-or plus bit 7 from the
// prefix.
inline constexpr uint8_t kWordMaskLow = 0x2B;
inline constexpr uint8_t kWordMaskHigh = 0x5C;

// --- Scrambled Intel HEX files ---------------------------------------------------------------
// The key table of the scrambled variant: kScrambleKeyCount entries; entry 0 is the seed, entry i
// is (entry[i-1] * kScrambleMultiplier + i + kScrambleIncrement) modulo kScrambleModulus, and once
// the table is complete every entry is masked to its low 6 bits. The key stream starts at index
// kScrambleStartIndex and runs on through the whole file, wrapping from 4095 to 0.
inline constexpr int32_t kScrambleKeyCount = 4096;
inline constexpr int64_t kScrambleSeed = 0x3A71;
inline constexpr int64_t kScrambleMultiplier = 4093;
inline constexpr int64_t kScrambleIncrement = 7919;
inline constexpr int64_t kScrambleModulus = 65521;
inline constexpr int32_t kScrambleStartIndex = 1711;

}  // namespace vardo::choices
