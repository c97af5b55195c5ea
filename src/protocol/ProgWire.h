// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte values that more than one group of programmer commands uses.
#include <array>
#include <cstdint>

namespace vardo::progrout::wire {

// The synchronisation pattern, sent before identification and to resynchronise after a failed
// storage block.
inline constexpr std::array<int32_t, 4> kSyncPattern{0xAA, 0x55, 0x5A, 0xA5};
// Filler and initialisation byte: surrounds the pattern, precedes programming mode.
inline constexpr int32_t kFiller = 0xC0;
// The acknowledgement of the storage commands.
inline constexpr int32_t kAck = 6;
// Low half of a 14-bit address: the programmer's RAM address and the DMX buffer address alike.
inline constexpr int32_t kAdrLow7 = 224;

}  // namespace vardo::progrout::wire
