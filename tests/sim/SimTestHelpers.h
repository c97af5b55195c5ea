// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PC-side byte sequences for driving the simulator directly, written from the command set.
#include "Simulator.h"
#include "Words.h"

#include <cstdint>
#include <vector>

namespace vardo::sim::test {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes repeat(uint8_t b, size_t n) { return Bytes(n, b); }

// 0xF0 low, 0xF1 middle, 0xF9 high.
inline Bytes avrAddress(uint32_t a) {
  return {0xF0, uint8_t(a), 0xF1, uint8_t(a >> 8), 0xF9, uint8_t(a >> 16)};
}

// 0xF4 b1, 0xF1 b2, 0xF0 b3, 0xF6 b4.
inline Bytes isp(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
  return {0xF4, b1, 0xF1, b2, 0xF0, b3, 0xF6, b4};
}

inline Bytes syncPattern() { return Bytes{0xAA, 0x55, 0x5A, 0xA5}; }

// One byte through the tunnel: 238/239 and the low 7 bits.
inline Bytes tunnel(uint8_t b) { return {uint8_t(b & 0x80 ? 239 : 238), uint8_t(b & 0x7F)}; }

// The two bytes of a data word as prefix/body pairs (the programmer's bootloader takes these
// directly; through the tunnel each of them is a tunnel byte).
inline Bytes wordBytes(uint8_t low, uint8_t high) {
  Bytes out(4);
  encodeWordByte(low, out[0], out[1]);
  encodeWordByte(high, out[2], out[3]);
  return out;
}

inline Bytes tunnelWord(uint8_t low, uint8_t high) {
  Bytes out;
  for (uint8_t b : wordBytes(low, high)) out = out + tunnel(b);
  return out;
}

inline Bytes dmxWrite(int address, uint8_t value) {
  return {0xE0, uint8_t(address & 0x7F), 0xEB, uint8_t((address >> 7) & 0x7F),
          uint8_t(value & 0x80 ? 0xED : 0xEC), uint8_t(value & 0x7F)};
}

inline constexpr int64_t kMs = 1000000;

}  // namespace vardo::sim::test
