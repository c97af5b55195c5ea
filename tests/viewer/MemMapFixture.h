// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory-map tests on a clean buffer: runs of bytes written as a file reader writes them, the
// image most of them draw (for a 1 KiB chip), and where a cell of a grid lies.
#include "buffer/MemRout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "viewer/MapLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vardo::test {

// The kind of the cell of `g` that holds `adr`.
inline MapLayout::Cell kindAt(const MapLayout::Grid& g, int64_t adr) {
  return g.cells[static_cast<size_t>((adr - g.first) / g.bytesPerCell)];
}

// The middle of that cell, in pixels of the grid's area.
inline std::pair<int, int> cellMiddle(const MapLayout::Grid& g, int64_t adr) {
  const int index = static_cast<int>((adr - g.first) / g.bytesPerCell);
  const int row = index / g.columns, column = index % g.columns;
  return {(g.cellLeft(column) + g.cellLeft(column + 1)) / 2, (g.rowTop(row) + g.rowTop(row + 1)) / 2};
}

class MemMapFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kAT90S1200 = 1;  // 1024 bytes of flash

  MemMapFixture() {
    resetAll();
    MemRout::INITMEMROUT();
  }
  ~MemMapFixture() override { resetAll(); }

  static void run(int32_t adr, int32_t n, uint8_t value) {
    const std::vector<uint8_t> bytes(static_cast<size_t>(n), value);
    MemRout::WRITEBYTES(adr, bytes.data(), n);
  }
  static void put(int32_t adr, const std::string& bytes) {
    for (char c : bytes) MemRout::WRITEBYTE(adr++, static_cast<unsigned char>(c));
  }

  // An image for a 1 KiB chip: data at 0 .. 0xFF, stored 0xFF at 0x100 .. 0x13F, a gap, data at
  // 0x200 .. 0x2FF holding a version 7 information block (0x218 .. 0x22C) and a serial-number
  // area (0x280 .. 0x2B9), another gap, and 16 bytes beyond the chip at 0x400.
  static void fixture() {
    run(0x000, 0x100, 0x11);
    run(0x100, 0x40, 0xFF);
    run(0x200, 0x100, 0x22);
    put(0x218, std::string("\0\0\1\1\2\0\5\7\xA5\x55\x07\x02\x01\xE4\xD9\xFF", 16) + "Lamp" + std::string(1, '\0'));
    put(0x280, "\xA5\x55\xAA\x01");
    run(0x400, 0x10, 0x33);
  }

 private:
  static void resetAll() {
    MemRout::resetState();
    CoTypVar::resetState();
    CoVarStd::resetState();
  }
};

}  // namespace vardo::test
