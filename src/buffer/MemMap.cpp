// SPDX-License-Identifier: GPL-3.0-or-later
#include "buffer/MemMap.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vardo::MemMap {
namespace {

// Derives the memory map from MemRout's global buffer state and checks or sums ranges of its
// bytes. The used ranges come from scanning the written-cell bits a word at a time; current()
// caches them with the block and serial-area places until the buffer state differs. The CRC works
// from a table built at compile time.
constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

BufferState bufferState() { return {MemRout::changeCount(), MemRout::MEMSTARTADR, MemRout::MEMSTOPADR}; }

std::vector<BufferArea> usedRanges() {
  std::vector<BufferArea> ranges;
  const int32_t low = MemRout::detail::usedLow;
  const int32_t high = MemRout::detail::usedHigh;
  if (low > high) return ranges;
  const uint64_t* bits = MemRout::detail::writtenBits;
  int64_t runStart = -1;
  for (int32_t w = low >> 6; w <= high >> 6; ++w) {
    const uint64_t word = bits[w];
    // Whole words inside or outside a run need no look at their bits.
    if (runStart < 0 ? word == 0 : word == ~uint64_t{0}) continue;
    int pos = 0;
    while (pos < 64) {
      if (runStart < 0) {
        // Bits below pos are shifted out, so the count of trailing zeros is the distance to the
        // next written cell. Word 0b0110 starts a run at 1; the inverted word then finds the gap
        // at 3, giving the range 1 .. 2.
        const uint64_t rest = word >> pos;
        if (rest == 0) break;
        pos += __builtin_ctzll(rest);
        runStart = int64_t{w} * 64 + pos;
      } else {
        const uint64_t rest = ~word >> pos;
        // Written up to bit 63: runStart stays set and the run carries on into the next word.
        if (rest == 0) break;
        pos += __builtin_ctzll(rest);
        ranges.push_back({static_cast<int32_t>(runStart), static_cast<int32_t>(int64_t{w} * 64 + pos - 1)});
        runStart = -1;
      }
    }
  }
  // A run still open ends with the last bit of the last word looked at.
  if (runStart >= 0) ranges.push_back({static_cast<int32_t>(runStart), static_cast<int32_t>((high >> 6) * 64 + 63)});
  return ranges;
}

const Snapshot& current() {
  static Snapshot snapshot;
  static std::optional<BufferState> computedFor;
  const BufferState now = bufferState();
  // Start and stop count as well as the change number, because the block and serial-area scans are
  // bounded by them.
  if (computedFor && *computedFor == now) return snapshot;
  snapshot.ranges = usedRanges();
  snapshot.usedBytes = 0;
  for (const BufferArea& r : snapshot.ranges) snapshot.usedBytes += bytesIn(r);
  snapshot.infoBlock = MemRout::findInfoBlock();
  snapshot.serialArea = MemRout::findSerialArea();
  // Set last, so that an exception during the recomputation leaves the map marked as outdated.
  computedFor = now;
  return snapshot;
}

std::vector<BufferArea> partsFrom(const std::vector<BufferArea>& ranges, int64_t limit) {
  std::vector<BufferArea> parts;
  for (const BufferArea& r : ranges) {
    // With limit 15, the range 0 .. 9 is dropped and 10 .. 20 becomes 15 .. 20.
    if (r.last < limit) continue;
    parts.push_back({static_cast<int32_t>(std::max<int64_t>(r.first, limit)), r.last});
  }
  return parts;
}

bool holdsData(int32_t first, int32_t last) {
  const uint8_t* p = MemRout::DATARY + first;
  const uint8_t* const end = MemRout::DATARY + int64_t{last} + 1;
  // Single bytes up to an 8-byte boundary, then whole words, then the remainder. An empty range
  // (first = last + 1) passes all three loops and gives false.
  while (p < end && (reinterpret_cast<uintptr_t>(p) & 7) != 0) {
    if (*p++ != 0xFF) return true;
  }
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word != ~uint64_t{0}) return true;
  }
  while (p < end) {
    if (*p++ != 0xFF) return true;
  }
  return false;
}

uint32_t crc32(const BufferArea& area) {
  uint32_t c = 0xFFFFFFFFU;
  for (int64_t a = area.first; a <= area.last; ++a) c = kCrcTable[(c ^ MemRout::DATARY[a]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

}  // namespace vardo::MemMap
