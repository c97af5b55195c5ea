// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programmer's storage flash: 16 sectors grouped into 4 or 16 slots, a sequential position
// inside the selected slot, a 32-byte staging block, a 256-byte page buffer, the flash check of a
// slot and its directory entry.
#include "AvrTarget.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vardo::sim {

class Storage {
 public:
  static constexpr int kSectors = 16;
  static constexpr int kPageBytes = 256;
  static constexpr int kHeaderBytes = 40;

  Storage(int flashCode, int slotCount);

  int flashCode() const { return flashCode_; }
  int64_t sectorBytes() const { return sectorBytes_; }
  int64_t slotBytes() const { return sectorBytes_ * (kSectors / slotCount_); }
  int slotCount() const { return slotCount_; }
  int selected() const { return selected_; }
  int64_t position() const { return position_; }

  void setSlotCount(int n);           // 0xE5: 4 or 16; other values are ignored
  void select(int n) { selected_ = n; }  // 0xE4
  Step eraseSelectedSector();         // 0xD5
  Step resetPosition();               // 0xD9
  std::array<uint8_t, 9> read8();     // 0xD6: 8 bytes and their checksum
  int stage(const uint8_t* bytes32);  // 0xE7: the checksum answer
  Step programStaged();               // 0xDA
  Step skipErasedBlock();             // 0xDD
  Step programPageRest();             // 0xDC
  int checkSlot(int slot) const;      // 0xE8
  // 0xE3: the version byte and the 20 name bytes of the slot's header; an entry beyond the slots
  // of the current scheme reads like an erased one.
  std::array<uint8_t, 21> directoryEntry(int index) const;

  // The flash, as offsets into the 16 sectors (inspection and state files).
  uint8_t at(int64_t offset) const;
  // A whole sector (erased: 255 everywhere); setSector takes sectorBytes() bytes.
  std::vector<uint8_t> sector(int index) const;
  void setSector(int index, std::vector<uint8_t> bytes);
  // Nothing was programmed into the sector since its last erase.
  bool sectorErased(int index) const { return sectors_[size_t(index)].empty(); }
  // Byte offset of a slot in the current scheme.
  int64_t slotBase(int slot) const { return int64_t(slot) * slotBytes(); }

 private:
  bool selectionValid() const { return selected_ >= 0 && selected_ < slotCount_; }
  Step appendBlock(const uint8_t* bytes32);
  void programPage(int64_t flashOffset, int bytes);
  void program(int64_t offset, uint8_t b);
  void eraseSector(int index) { sectors_[size_t(index)].clear(); }

  int flashCode_;
  int64_t sectorBytes_;
  int slotCount_;
  int selected_ = 0;
  int64_t position_ = 0;
  std::array<uint8_t, 32> staged_{};
  bool stagedValid_ = false;
  std::array<uint8_t, kPageBytes> page_{};
  // Sectors are kept only once written; an empty one is erased.
  std::array<std::vector<uint8_t>, kSectors> sectors_;
};

}  // namespace vardo::sim
