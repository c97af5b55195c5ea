// SPDX-License-Identifier: GPL-3.0-or-later
#include "Storage.h"

#include "Pacing.h"

#include <algorithm>

namespace vardo::sim {

namespace {
// Models the storage flash as sectors that take memory only once something is programmed into
// them. Blocks of 32 bytes are appended at the position in the selected slot and collect in a page
// buffer, which goes to the flash when it is full or when the rest is asked for. Reading uses the
// same position, so resetPosition belongs before each pass over a slot. The slot check and the
// directory read the flash directly and do not see bytes still in the buffer.
constexpr int kAck = 6;
constexpr int kNak = 21;
constexpr int64_t kSmallSector = 128 * 1024;
constexpr int64_t kLargeSector = 512 * 1024;
}  // namespace

// Any count but 4 becomes 16 here, whereas setSlotCount ignores a bad one.
Storage::Storage(int flashCode, int slotCount)
    : flashCode_(flashCode),
      sectorBytes_(flashCode == 38 ? kSmallSector : kLargeSector),
      slotCount_(slotCount == 4 ? 4 : 16) {
  page_.fill(0xFF);
}

uint8_t Storage::at(int64_t offset) const {
  const auto& s = sectors_[size_t(offset / sectorBytes_)];
  return s.empty() ? 0xFF : s[size_t(offset % sectorBytes_)];
}

void Storage::program(int64_t offset, uint8_t b) {
  // Programming 0xFF changes nothing, and returning here keeps an untouched sector empty and thus
  // erased.
  if (b == 0xFF) return;
  auto& s = sectors_[size_t(offset / sectorBytes_)];
  if (s.empty()) s.assign(size_t(sectorBytes_), 0xFF);
  // Programming can only clear bits: 0xF0 over 0x3C leaves 0x30. Only an erase sets them again.
  s[size_t(offset % sectorBytes_)] &= b;
}

std::vector<uint8_t> Storage::sector(int index) const {
  const auto& s = sectors_[size_t(index)];
  return s.empty() ? std::vector<uint8_t>(size_t(sectorBytes_), 0xFF) : s;
}

void Storage::setSector(int index, std::vector<uint8_t> bytes) {
  bytes.resize(size_t(sectorBytes_), 0xFF);
  sectors_[size_t(index)] = std::move(bytes);
}

// The selection stays, so slot 9 becomes invalid when the scheme changes to 4 slots; each use
// checks it again.
void Storage::setSlotCount(int n) {
  if (n == 4 || n == 16) slotCount_ = n;
}

Step Storage::eraseSelectedSector() {
  if (!selectionValid()) return {kNak, 0};
  // The selection names a flash address (slot start); the erase takes the sector there, so in
  // the 4-slot scheme only the first quarter of a slot goes.
  eraseSector(int(slotBase(selected_) / sectorBytes_));
  return {kAck, flashCode_ == 38 ? pacing::kSectorEraseSmallNs : pacing::kSectorEraseLargeNs};
}

// Bytes in the page buffer that were not yet programmed are lost; the selection stays.
Step Storage::resetPosition() {
  position_ = 0;
  stagedValid_ = false;
  page_.fill(0xFF);
  return {kAck, 0};
}

std::array<uint8_t, 9> Storage::read8() {
  std::array<uint8_t, 9> out{};
  int sum = 0;
  for (int i = 0; i < 8; ++i) {
    uint8_t b = 0xFF;
    if (selectionValid() && position_ < slotBytes()) b = at(slotBase(selected_) + position_);
    // The position moves on even where there is nothing to read. Eight such bytes of 0xFF give the
    // checksum 0xF8.
    ++position_;
    out[size_t(i)] = b;
    sum += b;
  }
  out[8] = uint8_t(sum);
  return out;
}

int Storage::stage(const uint8_t* bytes32) {
  int sum = 0;
  for (int i = 0; i < 32; ++i) {
    staged_[size_t(i)] = bytes32[i];
    sum += bytes32[i];
  }
  stagedValid_ = true;
  return sum & 0xFF;
}

Step Storage::appendBlock(const uint8_t* bytes32) {
  if (!selectionValid() || position_ + 32 > slotBytes()) return {kNak, 0};
  const int at = int(position_ % kPageBytes);
  std::copy(bytes32, bytes32 + 32, page_.begin() + at);
  position_ += 32;
  if (position_ % kPageBytes != 0) return {kAck, 0};
  // The position has already moved: a block at 224 brings it to 256, and the page goes to offset 0
  // of the slot.
  programPage(slotBase(selected_) + position_ - kPageBytes, kPageBytes);
  return {kAck, pacing::kStoragePageProgramNs};
}

void Storage::programPage(int64_t flashOffset, int bytes) {
  for (int i = 0; i < bytes; ++i) program(flashOffset + i, page_[size_t(i)]);
  // Cleared to 0xFF so that bytes not filled again leave the flash as it is.
  page_.fill(0xFF);
}

Step Storage::programStaged() {
  if (!stagedValid_) return {kNak, 0};
  // A staged block is good for one attempt, even if the append is refused.
  stagedValid_ = false;
  return appendBlock(staged_.data());
}

Step Storage::skipErasedBlock() {
  // Goes through the page buffer like data, so that position and page boundaries stay in step.
  std::array<uint8_t, 32> erased;
  erased.fill(0xFF);
  return appendBlock(erased.data());
}

Step Storage::programPageRest() {
  if (!selectionValid()) return {kNak, 0};
  const int filled = int(position_ % kPageBytes);
  if (filled == 0) return {kAck, 0};
  // The position does not move. At 320, 64 bytes go to offset 256, and later blocks continue in
  // the same page.
  programPage(slotBase(selected_) + position_ - filled, filled);
  return {kAck, pacing::kStoragePageProgramNs};
}

int Storage::checkSlot(int slot) const {
  if (slot < 0 || slot >= slotCount_) return kNak;
  const int64_t base = slotBase(slot);
  // Lowest byte first: 0x10, 0x27, 0x00 is a length of 10000, for which 10001 bytes are summed
  // below.
  const int64_t length = int64_t(at(base + 1)) | (int64_t(at(base + 2)) << 8) | (int64_t(at(base + 3)) << 16);
  // The header's checksum covers the image bytes 0 .. length inclusive: one byte past the image.
  if (length == 0xFFFFFF || kHeaderBytes + length + 1 > slotBytes()) return kNak;
  int sum = 0;
  for (int64_t i = 0; i <= length; ++i) sum += at(base + kHeaderBytes + i);
  return (sum & 0xFF) == at(base) ? kAck : kNak;
}

std::array<uint8_t, 21> Storage::directoryEntry(int index) const {
  std::array<uint8_t, 21> out;
  out.fill(0xFF);
  if (index < 0 || index >= slotCount_) return out;
  const int64_t base = slotBase(index);
  out[0] = at(base + 8);
  for (int i = 0; i < 20; ++i) out[size_t(1 + i)] = at(base + 16 + i);
  return out;
}

}  // namespace vardo::sim
