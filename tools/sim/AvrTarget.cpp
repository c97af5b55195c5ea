// SPDX-License-Identifier: GPL-3.0-or-later
#include "AvrTarget.h"

#include "Pacing.h"
#include "settings/CoTypVar.h"

namespace vardo::sim {

namespace {
constexpr int kSyncAnswer = 0x53;
// MISO idles high: whatever the programmer clocks in from a chip that does not listen.
constexpr int kIdle = 0xFF;
constexpr int kDone = 6;
// A processor code without a catalogue size still gets a chip to talk to.
constexpr int kFallbackSize = 8192;
}  // namespace

AvrTarget::AvrTarget(int processor, bool attached)
    : processor_(processor), attached_(attached) {
  int size = CoTypVar::GETPROZSIZEINBYTE(processor);
  // The size and page fallbacks also keep the modulo and division in the methods below from ever
  // seeing zero.
  if (size <= 0) size = kFallbackSize;
  pageBytes_ = CoTypVar::GETPROZPAGEBYTE(processor);
  if (pageBytes_ <= 0) pageBytes_ = 64;
  flash.assign(size_t(size), 0xFF);
  pageBuffer_.assign(size_t(pageBytes_), 0xFF);
}

// Addresses beyond the flash wrap round: with 8192 bytes, address 8192 reads cell 0.
uint8_t AvrTarget::flashAt(uint32_t a) const {
  if (readLocked()) return 0xFF;
  return flash[a % flash.size()];
}

void AvrTarget::programCell(uint32_t a, uint8_t b) {
  if (writeLocked()) return;
  // The AND lets programming clear bits but never set them: 0x3C written over 0xF0 leaves 0x30.
  // With stuckBit0 the mask's bit 0 is forced to 1, so that bit keeps its old state.
  flash[a % flash.size()] &= stuckBit0 ? uint8_t(b | 0x01) : b;
}

void AvrTarget::erase() {
  // The worn cell's value has to be saved before the refill below wipes it. An index past the end
  // of the flash counts as no worn cell. Fuse bytes are not touched by an erase.
  const bool weak = weakCell >= 0 && size_t(weakCell) < flash.size();
  const uint8_t kept = weak ? flash[size_t(weakCell)] : 0xFF;
  flash.assign(flash.size(), 0xFF);
  if (weak) flash[size_t(weakCell)] = kept;
  pageBuffer_.assign(pageBuffer_.size(), 0xFF);
  lastLoadAddress_ = -1;
  lock = 0xFF;
}

int AvrTarget::enterProgrammingMode() {
  if (!attached_) return kIdle;
  inProgMode_ = true;
  return kSyncAnswer;
}

Step AvrTarget::chipErase() {
  if (!inProgMode_) return {kIdle, 0};
  erase();
  return {kDone, pacing::kAvrChipEraseNs};
}

int AvrTarget::readByte() {
  int b = inProgMode_ ? flashAt(address_) : kIdle;
  // The address advances even outside programming mode, and wraps from 0xFFFFFF to 0.
  address_ = (address_ + 1) & 0xFFFFFFu;
  return b;
}

std::array<uint8_t, 16> AvrTarget::readBlock() {
  std::array<uint8_t, 16> out{};
  for (auto& b : out) b = uint8_t(readByte());
  return out;
}

Step AvrTarget::programByte(uint8_t b) {
  const uint32_t a = address_;
  address_ = (address_ + 1) & 0xFFFFFFu;
  if (!inProgMode_) return {kIdle, 0};
  if (byteWise()) {
    programCell(a, b);
    // The answer is the cell read back, not the byte sent, so a bit that could not be set shows up
    // here; a read-locked chip answers 0xFF.
    return {flashAt(a), pacing::kAvrByteWriteNs};
  }
  // On a paged chip the byte-write instruction is the page-buffer load: the flash keeps its old
  // contents, which the read-back then shows.
  pageBuffer_[a % pageBuffer_.size()] = b;
  lastLoadAddress_ = a;
  return {flashAt(a), 0};
}

Step AvrTarget::loadPage(const uint8_t* bytes8) {
  const uint32_t a = address_;
  address_ = (address_ + 8) & 0xFFFFFFu;
  // The answer is the low byte of the sum of the eight bytes, with or without programming mode:
  // eight times 0xFF is 0x7F8 and answers 0xF8.
  int sum = 0;
  for (int i = 0; i < 8; ++i) sum += bytes8[i];
  Step step{sum & 0xFF, 0};
  if (!inProgMode_) return step;
  if (byteWise()) {
    // The AT90S reads the page-load instructions as byte writes.
    for (int i = 0; i < 8; ++i) programCell(a + uint32_t(i), bytes8[i]);
    step.busyNs = 8 * pacing::kAvrByteWriteNs;
    return step;
  }
  for (int i = 0; i < 8; ++i) pageBuffer_[(a + uint32_t(i)) % pageBuffer_.size()] = bytes8[i];
  lastLoadAddress_ = a;
  return step;
}

Step AvrTarget::writePage() {
  if (!inProgMode_) return {kIdle, 0};
  if (byteWise() || lastLoadAddress_ < 0) return {kDone, 0};
  // The page comes from the start of the last load, because address_ has already moved on. With
  // 128-byte pages, a last load at 504 gives page 3 and base 384, while address_ is 512 and would
  // name page 4.
  const uint32_t page = uint32_t(lastLoadAddress_) / uint32_t(pageBytes_);
  const uint32_t base = page * uint32_t(pageBytes_);
  for (int i = 0; i < pageBytes_; ++i) programCell(base + uint32_t(i), pageBuffer_[size_t(i)]);
  pageBuffer_.assign(pageBuffer_.size(), 0xFF);
  // Forgetting the load makes a repeated page write answer 6 at once and leave the flash alone.
  lastLoadAddress_ = -1;
  return {kDone, pacing::kAvrPageWriteNs};
}

Step AvrTarget::writeLockAt90(uint8_t b) {
  if (!inProgMode_) return {kIdle, 0};
  lock &= b;  // lock bits can only be programmed; the chip erase clears them
  return {kDone, pacing::kAvrFuseWriteNs};
}

Step AvrTarget::executeInstruction(uint8_t byte4) {
  const uint8_t b1 = instruction_;
  const uint8_t b2 = uint8_t(address_ >> 8);
  const uint8_t b3 = uint8_t(address_);
  if (!inProgMode_) return {kIdle, 0};
  const uint32_t word = (uint32_t(b2) << 8) | b3;
  switch (b1) {
    case 0xAC:
      switch (b2) {
        // Lock bits are ANDed and so can only be cleared here, whereas the fuse bytes below are
        // replaced and can go either way.
        case 0xE0: lock &= byte4; return {b3, pacing::kAvrFuseWriteNs};
        case 0xA0: fuseLow = byte4; return {b3, pacing::kAvrFuseWriteNs};
        case 0xA8: fuseHigh = byte4; return {b3, pacing::kAvrFuseWriteNs};
        case 0xA4:
          if (CoTypVar::GETPROZEXFUSE(processor_)) fuseExt = byte4;
          return {b3, pacing::kAvrFuseWriteNs};
        case 0x80: erase(); return {b3, pacing::kAvrChipEraseNs};
        default:
          if ((b2 & 0xF9) == 0xF9) {  // AT90S form 1111 1LL1: a 0 in bit 1 / 2 programs LB1 / LB2
            // For b2 = 0xFB, bit 1 is 1 and bit 2 is 0, so the mask is 0xFD and only LB2 is
            // programmed.
            lock &= uint8_t(0xFC | ((b2 >> 1) & 0x03));
            return {b3, pacing::kAvrFuseWriteNs};
          }
          return {b3, 0};
      }
    case 0x58: return {b2 == 0x08 ? fuseHigh : lock, 0};
    case 0x50: return {b2 == 0x08 ? fuseExt : fuseLow, 0};
    // The instruction carries a word address: word 0x0123 reads byte 0x0246 here and 0x0247
    // through 0x28.
    case 0x20: return {flashAt(word * 2), 0};
    case 0x28: return {flashAt(word * 2 + 1), 0};
    case 0x30: return {(b3 & 0x03) == 0 ? 0x1E : 0xFF, 0};
    default: return {b3, 0};
  }
}

}  // namespace vardo::sim
