// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The AVR chip on the programming cable, as the programmer's ISP commands reach it: flash that
// programming can only clear bits of and only a chip erase sets again, a page buffer (ATmega and
// ATtiny) or byte-wise programming (AT90S family), lock bits and fuse bytes.
#include <array>
#include <cstdint>
#include <vector>

namespace vardo::sim {

// What a command did: its answer byte (-1: none) and how long the chip was busy with it.
struct Step {
  int answer = -1;
  int64_t busyNs = 0;
};

class AvrTarget {
 public:
  AvrTarget(int processor, bool attached);

  int processor() const { return processor_; }
  bool attached() const { return attached_; }
  int pageBytes() const { return pageBytes_; }
  // Codes below 20 (AT90S family, AT89S8252): no page buffer, bytes are programmed one by one.
  bool byteWise() const { return processor_ < 20; }
  bool inProgrammingMode() const { return inProgMode_; }
  // Lock bits LB1 and LB2 both programmed: reading is forbidden.
  bool readLocked() const { return (lock & 0x03) == 0; }
  // LB1 programmed: further programming is forbidden.
  bool writeLocked() const { return (lock & 0x01) == 0; }

  // Address registers (0xF0, 0xF1, 0xF9); low and middle double as ISP instruction bytes 3 and 2.
  void setLow(uint8_t b) { address_ = (address_ & 0xFFFF00u) | b; }
  void setMiddle(uint8_t b) { address_ = (address_ & 0xFF00FFu) | (uint32_t(b) << 8); }
  void setHigh(uint8_t b) { address_ = (address_ & 0x00FFFFu) | (uint32_t(b) << 16); }
  void setInstruction(uint8_t b) { instruction_ = b; }
  uint32_t address() const { return address_; }

  int enterProgrammingMode();                    // 0xD0
  void releaseReset() { inProgMode_ = false; }   // 0xD1
  Step chipErase();                              // 0xD2
  int readByte();                                // 0xD3
  std::array<uint8_t, 16> readBlock();           // 0xDF
  Step programByte(uint8_t b);                   // 0xF2
  Step loadPage(const uint8_t* bytes8);          // 0xF5
  Step writePage();                              // 0xD8
  Step writeLockAt90(uint8_t b);                 // 0xF3
  Step executeInstruction(uint8_t byte4);        // 0xF6

  // Inspection and state files.
  std::vector<uint8_t> flash;
  uint8_t fuseLow = 0xE1;
  uint8_t fuseHigh = 0xD9;
  uint8_t fuseExt = 0xFF;
  uint8_t lock = 0xFF;
  // A faulty chip: programming never clears bit 0 of a flash byte.
  bool stuckBit0 = false;
  // A worn cell: the chip erase leaves the flash byte at this address as it was; -1: none.
  int64_t weakCell = -1;

 private:
  uint8_t flashAt(uint32_t a) const;
  void programCell(uint32_t a, uint8_t b);
  void erase();

  int processor_;
  bool attached_;
  int pageBytes_;
  bool inProgMode_ = false;
  uint32_t address_ = 0;
  uint8_t instruction_ = 0;
  std::vector<uint8_t> pageBuffer_;
  int64_t lastLoadAddress_ = -1;
};

}  // namespace vardo::sim
