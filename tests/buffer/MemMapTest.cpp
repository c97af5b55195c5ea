// SPDX-License-Identifier: GPL-3.0-or-later
// The used ranges of the image buffer, the places of the information block and the serial-number
// area, and the CRC-32 of a range.
#include "buffer/MemMap.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vardo::MemRout {
// GoogleTest finds PrintTo by argument-dependent lookup, which is why it stands in this namespace
// and not in the test's own. Both ends belong to the area, so {0x10, 0x1F} prints as 10..1f.
inline void PrintTo(const BufferArea& a, std::ostream* os) { *os << std::hex << a.first << ".." << a.last; }
}  // namespace vardo::MemRout

namespace vardo::MemMap {
namespace {

using Areas = std::vector<BufferArea>;

// Fills the buffer through the MemRout write routines and checks what MemMap derives from it,
// mostly through usedRanges() and the snapshot from current(). The buffer is shared global state,
// so each test starts from resetState and INITMEMROUT and resets it again at the end.
class MemMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemRout::resetState();
    MemRout::INITMEMROUT();
  }
  void TearDown() override { MemRout::resetState(); }

  // Stores n equal bytes in one WRITEBYTES call. n must not be negative, since it becomes the
  // vector's size.
  static void run(int32_t adr, int32_t n, uint8_t value = 0x11) {
    const std::vector<uint8_t> bytes(static_cast<size_t>(n), value);
    MemRout::WRITEBYTES(adr, bytes.data(), n);
  }
  // Goes through unsigned char because WRITEBYTE stores no negative value; with a signed char,
  // 0xA5 would arrive as -91 and the marker would never reach the buffer.
  static void put(int32_t adr, const std::string& bytes) {
    for (char c : bytes) MemRout::WRITEBYTE(adr++, static_cast<unsigned char>(c));
  }
};

TEST_F(MemMapTest, RangesFollowTheStoredRecords) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> records;  // address, length
    Areas ranges;
  };
  // Records are given as address and length, ranges as first and last address, both included. In
  // the overlapping case 0x100 to 0x17F and 0x140 to 0x1BF merge into 0x100 to 0x1BF. In the last
  // case only two of the eight bytes at the top fit, and of the six bytes from -4 only those at 0
  // and 1 are stored.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one byte at 0", {{0, 1}}, {{0, 0}}},
      {"gap", {{0x10, 16}, {0x30, 16}}, {{0x10, 0x1F}, {0x30, 0x3F}}},
      {"adjacent records make one range", {{0x10, 16}, {0x20, 16}}, {{0x10, 0x2F}}},
      {"adjacent across a 64-cell step", {{0x30, 16}, {0x40, 16}}, {{0x30, 0x4F}}},
      {"one-byte gap", {{0, 63}, {64, 64}}, {{0, 62}, {64, 127}}},
      {"records out of order and overlapping", {{0x200, 4}, {0x100, 0x80}, {0x140, 0x80}}, {{0x100, 0x1BF}, {0x200, 0x203}}},
      {"long run over whole cell words", {{5, 1000}}, {{5, 1004}}},
      {"the top of the buffer", {{MemRout::MAXRAMMEM - 2, 3}}, {{MemRout::MAXRAMMEM - 2, MemRout::MAXRAMMEM}}},
      {"bytes beyond the window are not stored", {{MemRout::MAXRAMMEM - 1, 8}, {-4, 6}}, {{0, 1}, {MemRout::MAXRAMMEM - 1, MemRout::MAXRAMMEM}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemRout::INITMEMROUT();
    for (const auto& [adr, n] : c.records) run(adr, n);
    EXPECT_EQ(usedRanges(), c.ranges);
  }
}

// A range counts cells that were written, even with the erased value 0xFF, whereas holdsData asks
// for a byte other than 0xFF. After 0xFE is written to 0x10F, the area is true with that address
// included and false when it ends at 0x10E.
TEST_F(MemMapTest, StoredErasedBytesCountAndValuesOutOfRangeDoNot) {
  run(0x100, 16, 0xFF);
  MemRout::WRITEBYTE(0x120, 256);  // widens the image range, stores nothing
  MemRout::WRITEBYTE(0x1000000, 1);
  EXPECT_EQ(usedRanges(), (Areas{{0x100, 0x10F}}));
  EXPECT_EQ(MemRout::MEMSTOPADR, 0x1000000);
  EXPECT_FALSE(holdsData(0x100, 0x10F));
  MemRout::WRITEBYTE(0x10F, 0xFE);
  EXPECT_TRUE(holdsData(0x100, 0x10F));
  EXPECT_FALSE(holdsData(0x100, 0x10E));
}

TEST_F(MemMapTest, AMergeAddsRangesAndAClearTakesThemAll) {
  run(0x1000, 0x100);
  // While CLRMEMFLG is false, CLEARMEM keeps the stored bytes and their bookkeeping, so the ranges
  // of both files add up: 0x100 + 0x10 = 0x110 bytes. The same call empties everything once the
  // flag is true again.
  MemRout::CLRMEMFLG = false;  // merging: the reader's clear is void
  MemRout::CLEARMEM();
  run(0x3000, 0x10);
  MemRout::CLRMEMFLG = true;
  EXPECT_EQ(current().ranges, (Areas{{0x1000, 0x10FF}, {0x3000, 0x300F}}));
  EXPECT_EQ(current().usedBytes, 0x110);
  MemRout::CLEARMEM();
  EXPECT_TRUE(current().ranges.empty());
  EXPECT_EQ(current().usedBytes, 0);
  run(0x20, 2);
  EXPECT_EQ(current().ranges, (Areas{{0x20, 0x21}}));
}

// The bit bookkeeping against a plain set of addresses, over random records, merges and clears.
TEST_F(MemMapTest, RangesMatchAPlainModelOverRandomRecords) {
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 rng(27);
  std::set<int32_t> stored;
  for (int round = 0; round < 200; ++round) {
    if (rng() % 25 == 0) {
      MemRout::CLEARMEM();
      stored.clear();
    }
    // Addresses below 3000 and lengths of 1 to 150 make records overlap and touch often. The
    // buffer is not emptied between rounds except by the random clear above.
    const int32_t adr = static_cast<int32_t>(rng() % 3000);
    const int32_t n = 1 + static_cast<int32_t>(rng() % 150);
    // Takes the run and the single-byte write in turn at random, so the bookkeeping of both routes
    // is held against the same model.
    if (rng() % 2) {
      run(adr, n);
    } else {
      for (int32_t i = 0; i < n; ++i) MemRout::WRITEBYTE(adr + i, 0);
    }
    for (int32_t i = 0; i < n; ++i) stored.insert(adr + i);
    Areas model;
    // The set yields its addresses in ascending order, so each one either extends the last range
    // or opens a new one: 5, 6, 9 gives 5..6 and 9..9.
    for (int32_t a : stored) {
      if (!model.empty() && model.back().last + 1 == a) {
        model.back().last = a;
      } else {
        model.push_back({a, a});
      }
    }
    // Stops at the first difference, because the stored bytes carry over and later rounds would
    // mostly repeat the failure.
    ASSERT_EQ(current().ranges, model) << "round " << round;
  }
}

TEST_F(MemMapTest, TheSnapshotIsComputedAgainOnlyAfterAChange) {
  run(0x10, 4);
  const Snapshot* first = &current();
  // A copy, so the old ranges remain for comparison even if current() refills the same object.
  const Areas before = first->ranges;
  EXPECT_EQ(&current(), first);
  MemRout::WRITEBYTE(0x14, 1);  // an adjacent byte: the range grows
  EXPECT_EQ(current().ranges, (Areas{{0x10, 0x14}}));
  EXPECT_NE(current().ranges, before);
  // Assigning MEMSTOPADR stores no byte, so the ranges, which follow the stored cells, stay as
  // they were.
  MemRout::MEMSTOPADR = 200;  // the range set from outside (as a test of the panel does)
  EXPECT_EQ(current().ranges, (Areas{{0x10, 0x14}}));
}

TEST_F(MemMapTest, InformationBlockPlaceByVersion) {
  struct Case {
    const char* what;
    int32_t at;
    std::string bytes;  // from `at` on
    int32_t version;
    int32_t marker;
    BufferArea area;
  };
  // The explicit length is needed because the bytes contain zeros, where construction from a plain
  // literal would stop. At 0x10 the marker falls on 0x18, the title on 0x20 to 0x23 and its zero
  // on 0x24, the last address of the area.
  const std::string v7 = std::string("\x00\x00\x1E\x0C\x02\x04\x05\x41\xA5\x55\x07\x03\x19\xE2\xD9\xFD", 16) + "Lamp" +
                         std::string(1, '\0');
  const Case cases[] = {
      {"version 7 from its reserved bytes to the title's zero", 0x10, v7, 7, 0x18, {0x10, 0x24}},
      {"version 6 with three fuses ends with the CPU number", 0x40,
       std::string("\xA5\x55\x06\x02\x14\x01\x02\x03", 8) + "AB" + std::string("\0\x07", 2), 6, 0x40, {0x40, 0x4B}},
      {"version 6 with one fuse", 0x40, std::string("\xA5\x55\x06\x02\x05\x01", 6) + "AB" + std::string("\0\x07", 2), 6,
       0x40, {0x40, 0x49}},
      {"version 5", 0x80, std::string("\xA5\x55\x05\x09", 4) + "XYZ" + std::string(1, '\0'), 5, 0x80, {0x80, 0x87}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemRout::INITMEMROUT();
    // Filling first puts image bytes on both sides of the block, so its marker is not at the image
    // start and its end is not cut. The block then overwrites part of the fill.
    run(0, 0x100, 0x11);
    put(c.at, c.bytes);
    const auto place = current().infoBlock;
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->version, c.version);
    EXPECT_EQ(place->marker, c.marker);
    EXPECT_EQ(place->area, c.area);
  }
}

// One byte at 0x1F is the whole difference between the first two images: it moves the image start
// below the marker. In the third, TITLE occupies 0x14 to 0x18 and the image ends at 0x18; the scan
// does not read that last address, so the area ends at 0x17.
TEST_F(MemMapTest, InformationBlockIsFoundWhereTheScanFindsIt) {
  // A marker at the image's first byte is never examined.
  put(0x20, std::string("\xA5\x55\x05\x01", 4) + "T" + std::string(1, '\0'));
  run(0x30, 0x10);
  EXPECT_FALSE(current().infoBlock.has_value());
  MemRout::INITMEMROUT();
  run(0x1F, 1);
  put(0x20, std::string("\xA5\x55\x05\x01", 4) + "T" + std::string(1, '\0'));
  run(0x30, 0x10);
  ASSERT_TRUE(current().infoBlock.has_value());
  EXPECT_EQ(current().infoBlock->area, (BufferArea{0x20, 0x25}));
  // A title cut by the image's end ends where the scan stops reading.
  MemRout::INITMEMROUT();
  run(0, 0x10);
  put(0x10, std::string("\xA5\x55\x05\x01", 4) + "TITLE");
  ASSERT_TRUE(current().infoBlock.has_value());
  EXPECT_EQ(current().infoBlock->area, (BufferArea{0x10, 0x17}));
}

TEST_F(MemMapTest, SerialNumberAreaIsTheOneTheProgrammingRunPatches) {
  const std::string marker("\xA5\x55\xAA\x01", 4);
  struct Case {
    const char* what;
    int32_t markerAt;
    int32_t imageEnd;  // MEMSTOPADR
    std::optional<BufferArea> area;
  };
  // The area is 58 bytes long, so its last address is the marker's plus 57, as in 0x10 + 57 =
  // 0x49. It may reach beyond the image: a marker at 0x1FC gives 0x235 although the image ends at
  // 0x1FF.
  const Case cases[] = {
      {"58 bytes from the marker", 0x1000, 0x7FFF, BufferArea{0x1000, 0x1039}},
      {"earliest place", 1, 0x200, BufferArea{1, 58}},
      {"never at address 0", 0, 0x200, std::nullopt},
      {"not in an image up to address 100", 0x10, 100, std::nullopt},
      {"found in an image to address 101", 0x10, 101, BufferArea{0x10, 0x49}},
      {"a marker ending with the image", 0x1FC, 0x1FF, BufferArea{0x1FC, 0x235}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemRout::INITMEMROUT();
    // Writing from 0 to imageEnd sets MEMSTOPADR to exactly imageEnd, on which the 100 and 101
    // cases depend.
    run(0, c.imageEnd + 1, 0x22);
    put(c.markerAt, marker);
    const auto area = current().serialArea;
    ASSERT_EQ(area.has_value(), c.area.has_value());
    if (area) {
      EXPECT_EQ(*area, *c.area);
    }
  }
  // Two areas: the first one counts.
  MemRout::INITMEMROUT();
  run(0, 0x400, 0x22);
  // The higher marker is written first, so the result shows that the lowest address counts, not
  // the order of writing.
  put(0x300, marker);
  put(0x200, marker);
  EXPECT_EQ(current().serialArea->first, 0x200);
}

// The limit itself belongs to the result. With 0x2000 the first range drops out, the second is cut
// to 0x2000..0x20FF and the third passes unchanged.
TEST_F(MemMapTest, PartsFromALimit) {
  const Areas ranges{{0, 0xFF}, {0x1F00, 0x20FF}, {0x3000, 0x3000}};
  EXPECT_EQ(partsFrom(ranges, 0x2000), (Areas{{0x2000, 0x20FF}, {0x3000, 0x3000}}));
  EXPECT_EQ(partsFrom(ranges, 0x3001), Areas{});
  EXPECT_EQ(partsFrom(ranges, 0), ranges);
}

// 0xCBF43926 is the well-known check value of the common CRC-32 for the digits 1 to 9. The single
// zero byte must give a nonzero sum of its own. Both ends count, so 0x100 to 0x108 is 9 bytes.
TEST_F(MemMapTest, Crc32OfARange) {
  put(0x100, "123456789");
  EXPECT_EQ(crc32({0x100, 0x108}), 0xCBF43926U);
  put(0x200, std::string(1, '\0'));
  EXPECT_EQ(crc32({0x200, 0x200}), 0xD202EF8DU);
  EXPECT_EQ(bytesIn({0x100, 0x108}), 9);
}

}  // namespace
}  // namespace vardo::MemMap
