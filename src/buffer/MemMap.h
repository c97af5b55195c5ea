// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory map of the image buffer: the runs of stored bytes (the used ranges), where the
// information block and the serial-number area lie, and the CRC-32 of a range. The ranges come
// from the buffer's written-cell bits, so two records that abut make one range, a gap between
// records splits it, and a stored 0xFF counts as used. Computed once per change of the buffer.
#include "buffer/MemRout.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vardo::MemMap {

using MemRout::BufferArea;

struct Snapshot {
  std::vector<BufferArea> ranges;  // ascending; neither overlapping nor touching
  int64_t usedBytes = 0;           // bytes in all ranges
  std::optional<MemRout::InfoBlockPlace> infoBlock;
  std::optional<BufferArea> serialArea;
};

// What the map depends on: equal states mean an unchanged buffer and image range.
struct BufferState {
  uint64_t changes = 0;
  int32_t start = 0;
  int32_t stop = 0;
  friend bool operator==(const BufferState&, const BufferState&) = default;
};
BufferState bufferState();

// The runs of bytes stored since the last clear, in rising order.
std::vector<BufferArea> usedRanges();
// The map of the buffer as it is now; computed again only when the buffer (or its range) changed
// since the last call. The reference stays valid until the next call.
const Snapshot& current();

// The parts of `ranges` at and above `limit` (the first address past a chip's memory).
std::vector<BufferArea> partsFrom(const std::vector<BufferArea>& ranges, int64_t limit);

// Whether a byte other than 0xFF (an erased cell) lies in first .. last (inside the window).
bool holdsData(int32_t first, int32_t last);

// The CRC-32 of the bytes first .. last (inside the window): the checksum of zip and Ethernet
// (polynomial 0x04C11DB7 reflected, start and final value 0xFFFFFFFF); "123456789" gives CBF43926.
uint32_t crc32(const BufferArea& area);

// Number of bytes in `area`.
inline int64_t bytesIn(const BufferArea& area) { return int64_t{area.last} - area.first + 1; }

}  // namespace vardo::MemMap
