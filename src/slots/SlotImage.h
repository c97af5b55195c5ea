// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a programmer slot receives: the 40-byte slot header built from the image buffer, the
// settings and the image information block, the last image address streamed after it, and the
// size limits of the programmer's storage flash.
#include <array>
#include <cstdint>
#include <string>

namespace vardo::FlSave {

inline constexpr int kSlotHeaderBytes = 40;
using SlotHeader = std::array<uint8_t, kSlotHeaderBytes>;

// The sum modulo 256 of the buffer bytes 0 .. MEMSTOPADR + 1 (one byte past the image).
int32_t imageChecksum();
// Header bytes 0 .. 39 for the current buffer, fuse settings and information block.
SlotHeader slotHeader();
// MSA: (MEMSTOPADR + 51) with bits 0..4 set. The data loop streams addresses 0 .. MSA; the last
// 8 of them never leave the PC, because only whole 32-byte blocks are written.
int64_t lastStreamedAddress();

// The German message of the size limit that refuses an image whose highest address is
// `memStopAdr` on a programmer with `flashCode` and `slotCount` slots; empty when it fits (or the
// flash code sets no limit).
std::string storageLimitText(int32_t flashCode, int32_t slotCount, int32_t memStopAdr);

}  // namespace vardo::FlSave
