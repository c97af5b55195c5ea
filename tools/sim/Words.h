// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data-word byte encoding shared by the fixtures' bootloader and the programmer's own
// bootloader: a prefix (254: bit 7 clear, 255: bit 7 set) and a 7-bit body masked with the
// prefix's mask from Choices.h.
#include "common/Choices.h"

#include <cstdint>

namespace vardo::sim {

inline constexpr uint8_t kPrefixLow = 254;
inline constexpr uint8_t kPrefixHigh = 255;

inline uint8_t decodeWordByte(uint8_t prefix, uint8_t body) {
  const bool high = prefix == kPrefixHigh;
  const uint8_t mask = high ? choices::kWordMaskHigh : choices::kWordMaskLow;
  return uint8_t(((body ^ mask) & 0x7F) | (high ? 0x80 : 0x00));
}

inline void encodeWordByte(uint8_t b, uint8_t& prefix, uint8_t& body) {
  const bool high = b >= 128;
  prefix = high ? kPrefixHigh : kPrefixLow;
  body = uint8_t((b ^ (high ? choices::kWordMaskHigh : choices::kWordMaskLow)) & 0x7F);
}

}  // namespace vardo::sim
