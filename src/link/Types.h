// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Block types of the byte transport, shared with the programmer protocol.
#include <array>
#include <cstdint>

namespace vardo {

// One element per byte value 0..255: the block of page and storage transfers.
using TDATARY = std::array<int32_t, 32>;
// The transport's send scratch buffer.
using TSA = std::array<uint8_t, 256>;

}  // namespace vardo
