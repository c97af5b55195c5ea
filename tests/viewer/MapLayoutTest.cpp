// SPDX-License-Identifier: GPL-3.0-or-later
// What a memory map shows of the buffer: the span against the processor, the kind of every cell of
// the grid and of the strip, the grid's geometry, and the texts that go with it.
#include "MemMapFixture.h"

#include "buffer/MemMap.h"

#include <string>
#include <vector>

namespace vardo::test {
namespace {

using namespace MapLayout;

// Checks how a memory map is derived from whatever bytes the buffer holds. Each test that needs
// data first writes runs into the shared global buffer through the fixture, then takes the current
// snapshot and turns it into a span for a processor code. That span is the input to the grid, the
// strip and the texts, so a wrong span shows up in all of them. Span ends are exclusive, while the
// addresses printed in texts are inclusive. The buffer is global state, which is why the snapshot
// is asked for again after a later write and why the fixture resets everything around each test.
constexpr int32_t kGeneric1MB = 244;
constexpr int32_t kUnknownCode = 8;

using MapLayoutTest = MemMapFixture;

// A known chip is mapped from 0 to its full size even if little of it is used. A generic CPU or an
// unknown code is cut down to the used range instead. The two differ in chipBytes: the generic
// type still has a size, an unknown code reports 0.
TEST_F(MapLayoutTest, SpanOfAChipAGenericCpuAndAnUnknownCode) {
  run(0x100, 0x10, 0x11);
  Span s = spanFor(MemMap::current(), kAT90S1200);
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.end, 1024);
  EXPECT_EQ(s.chipBytes, 1024);
  EXPECT_FALSE(s.usedRangeOnly);
  run(0x1000, 1, 0x11);  // beyond the chip: the map widens to show it
  // One byte at 0x1000 gives the exclusive end 0x1001.
  EXPECT_EQ(spanFor(MemMap::current(), kAT90S1200).end, 0x1001);

  s = spanFor(MemMap::current(), kGeneric1MB);
  EXPECT_EQ(s.first, 0x100);
  EXPECT_EQ(s.end, 0x1001);
  EXPECT_EQ(s.chipBytes, 1048576);
  EXPECT_TRUE(s.usedRangeOnly);

  s = spanFor(MemMap::current(), kUnknownCode);
  EXPECT_EQ(s.chipBytes, 0);
  EXPECT_TRUE(s.usedRangeOnly);
  EXPECT_EQ(s.first, 0x100);

  // With an empty buffer a used-range span has nothing to cover and is empty, but a chip's span
  // still shows its 1024 bytes.
  MemRout::CLEARMEM();
  EXPECT_TRUE(spanFor(MemMap::current(), kGeneric1MB).empty());
  EXPECT_EQ(spanFor(MemMap::current(), kAT90S1200).end, 1024);
}

TEST_F(MapLayoutTest, EveryKindOfCellOnTheGrid) {
  fixture();
  const Span span = spanFor(MemMap::current(), kAT90S1200);
  const Grid g = layoutGrid(MemMap::current(), span, 64, 64);
  // The span is 0 .. 0x40F, 1040 bytes. One byte a cell would take 17 rows of 64, more than the 16
  // that fit at four pixels each. Two bytes a cell make rows of 128 bytes, so 9 rows cover it.
  ASSERT_EQ(g.bytesPerCell, 2);
  ASSERT_EQ(g.columns, 64);
  ASSERT_EQ(g.rows, 9);
  // Edges are tested from both sides. The cell at 0x22C holds the block's last byte and one plain
  // data byte, and the block wins. The ninth row runs to 0x47F, so its cells from 0x410 on lie
  // past the span and are NoMemory.
  const std::pair<int64_t, Cell> expected[] = {
      {0x000, Cell::Data},       {0x0FE, Cell::Data},       {0x100, Cell::Erased},    {0x13E, Cell::Erased},
      {0x140, Cell::Free},       {0x1FE, Cell::Free},       {0x200, Cell::Data},      {0x216, Cell::Data},
      {0x218, Cell::InfoBlock},  {0x22C, Cell::InfoBlock},  {0x22E, Cell::Data},      {0x27E, Cell::Data},
      {0x280, Cell::SerialArea}, {0x2B8, Cell::SerialArea}, {0x2BA, Cell::Data},      {0x300, Cell::Free},
      {0x3FE, Cell::Free},       {0x400, Cell::Beyond},     {0x40E, Cell::Beyond},    {0x410, Cell::NoMemory},
      {0x47E, Cell::NoMemory},
  };
  for (const auto& [adr, kind] : expected) {
    EXPECT_EQ(kindAt(g, adr), kind) << std::hex << adr;
  }
  EXPECT_EQ(g.cells.size(), 9u * 64u);
}

TEST_F(MapLayoutTest, ACoarseCellShowsItsMostImportantContent) {
  fixture();
  // 128 bytes a cell: the block, the area and the bytes beyond the chip still show.
  const Span span = spanFor(MemMap::current(), kAT90S1200);
  // Ten bounds make nine cells, each running from its bound up to the next. The cell 0x100 ..
  // 0x17F is half erased and half free and shows Erased; the last one holds 16 bytes beyond the
  // chip and then no memory, and shows Beyond.
  std::vector<int64_t> bounds;
  for (int64_t a = 0; a <= 0x480; a += 0x80) bounds.push_back(a);
  EXPECT_EQ(classify(MemMap::current(), span, bounds),
            (std::vector<Cell>{Cell::Data, Cell::Data, Cell::Erased, Cell::Free, Cell::InfoBlock, Cell::SerialArea,
                               Cell::Free, Cell::Free, Cell::Beyond}));
}

TEST_F(MapLayoutTest, TheStripCoversTheSpanOnePixelAColumn) {
  fixture();
  const Span span = spanFor(MemMap::current(), kAT90S1200);  // 0 .. 0x40F
  const std::vector<Cell> cells = stripCells(MemMap::current(), span, 130);  // 8 bytes a pixel
  ASSERT_EQ(cells.size(), 130u);
  // 1040 bytes over 130 pixels is 8 a pixel, so pixel 32 stands at 0x100. Likewise pixel 67 stands
  // at 0x218, where the information block begins, and pixel 80 at 0x280.
  EXPECT_EQ(stripAddress(span, 130, 32), 0x100);
  EXPECT_EQ(cells[0], Cell::Data);
  EXPECT_EQ(cells[32], Cell::Erased);
  EXPECT_EQ(cells[50], Cell::Free);
  EXPECT_EQ(cells[67], Cell::InfoBlock);
  EXPECT_EQ(cells[80], Cell::SerialArea);
  EXPECT_EQ(cells[129], Cell::Beyond);
  // Wider than the span: every pixel still shows the byte it stands on.
  const std::vector<Cell> wide = stripCells(MemMap::current(), span, 5000);
  EXPECT_EQ(wide[0], Cell::Data);
  // Pixel 4999 maps to 4999 * 1040 / 5000, rounded down to 1039, or 0x40F, the last byte of the
  // span.
  EXPECT_EQ(wide[4999], Cell::Beyond);
}

// The layout's promises for spans from one byte to the whole buffer: round rows that cover the
// span without a spare row, and every pixel of the rows belongs to the cell drawn there.
TEST_F(MapLayoutTest, GridGeometryForSmallAndLargeSpans) {
  struct Case {
    int64_t first, end;
    int width, height;
  };
  // The extremes are a single byte, the whole 16 MiB, a start that is not on a round address, an
  // area with room for one row, and an area far wider than the bytes to show.
  const Case cases[] = {
      {0, 1, 300, 200},          {0, 1024, 300, 200},        {0, 131072, 300, 200}, {0, 16777216, 300, 200},
      {0x1234, 0x56789, 300, 200}, {0, 131072, 17, 5},        {0x100, 0x110, 1000, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.end) + " in " + std::to_string(c.width));
    // The span is filled by hand and the buffer stays empty, as the geometry depends on the span
    // and the pixel size rather than on data.
    Span span;
    span.first = c.first;
    span.end = c.end;
    span.chipBytes = c.end;
    const Grid g = layoutGrid(MemMap::current(), span, c.width, c.height);
    ASSERT_GT(g.rows, 0);
    // A power of two has no bit in common with the number below it: 64 & 63 is 0, but 48 & 47 is
    // 32.
    EXPECT_EQ(g.columns & (g.columns - 1), 0);
    EXPECT_EQ(g.bytesPerCell & (g.bytesPerCell - 1), 0);
    EXPECT_LE(g.columns, c.width);
    // A row is at least four pixels high, so 200 pixels allow 50 rows. The lower limit of 1 keeps
    // a row even in a very flat area.
    EXPECT_LE(g.rows, std::max(1, c.height / 4));
    EXPECT_LE(g.gridHeight, c.height);
    // The first row starts at a multiple of the row size, which may lie before the span; the next
    // check allows for that.
    EXPECT_EQ(g.first % g.bytesPerRow(), 0);
    EXPECT_LE(g.first, c.first);
    EXPECT_GE(g.first + g.rows * g.bytesPerRow(), c.end);
    EXPECT_LT(g.first + (g.rows - 1) * g.bytesPerRow(), c.end);
    // Address labels need 16 pixels between them, so rows four pixels high are labelled at most
    // every fourth row.
    EXPECT_GE(g.labelEvery * std::max(1, g.gridHeight / g.rows), 16);
    for (int y = 0; y < g.gridHeight; ++y) {
      for (int x = 0; x < g.width; ++x) {
        const auto cell = g.cellAt(x, y);
        ASSERT_TRUE(cell.has_value()) << x << "," << y;
        // Cell numbers run row by row. The right and lower edges are exclusive, so neighbouring
        // cells neither overlap nor leave a gap.
        const int row = *cell / g.columns, column = *cell % g.columns;
        ASSERT_TRUE(g.cellLeft(column) <= x && x < g.cellLeft(column + 1) && g.rowTop(row) <= y && y < g.rowTop(row + 1))
            << x << "," << y;
      }
    }
    EXPECT_FALSE(g.cellAt(g.width, 0).has_value());
    EXPECT_FALSE(g.cellAt(0, g.gridHeight).has_value());
    EXPECT_FALSE(g.cellAt(-1, 0).has_value());
  }
}

TEST_F(MapLayoutTest, AGenericCpuMapsTheUsedRangeOfTheWholeBuffer) {
  run(0, 4, 0x11);
  // MAXRAMMEM is the last address, not the size, so four bytes from MAXRAMMEM - 3 end exactly on
  // it.
  run(MemRout::MAXRAMMEM - 3, 4, 0x11);
  const Span span = spanFor(MemMap::current(), 240);  // Generic CPU 16MB
  const Grid g = layoutGrid(MemMap::current(), span, 512, 256);
  EXPECT_EQ(g.first, 0);
  EXPECT_EQ(kindAt(g, 0), Cell::Data);
  EXPECT_EQ(kindAt(g, 0x800000), Cell::Free);
  EXPECT_EQ(kindAt(g, MemRout::MAXRAMMEM), Cell::Data);
  EXPECT_EQ(g.cells.back(), Cell::Data);
}

TEST_F(MapLayoutTest, TextsInBothLanguages) {
  fixture();
  const MemMap::Snapshot& map = MemMap::current();
  const Span chip = spanFor(map, kAT90S1200);
  // Calls the text once per language, giving German first and English second.
  auto both = [&](auto text) { return std::pair<std::string, std::string>{text(false), text(true)}; };
  const auto title = both([&](bool en) { return titleText(kAT90S1200, chip, en); });
  EXPECT_EQ(title.first, "AT 90S 1200: 1024 Bytes Flash");
  EXPECT_EQ(title.second, "AT 90S 1200: 1024 bytes of flash");
  const auto summary = both([&](bool en) { return summaryText(map, en); });
  // The runs at 0 and 0x100 touch and count as one range, stored 0xFF included: 320 + 256 + 16 =
  // 592 bytes.
  EXPECT_EQ(summary.first, "3 Bereiche, 592 Bytes in 0x000000 - 0x00040F");
  EXPECT_EQ(summary.second, "3 ranges, 592 bytes in 0x000000 - 0x00040F");
  const auto fit = both([&](bool en) { return fitVerdict(map, chip, en).text; });
  EXPECT_EQ(fit.first, "Daten ausserhalb des Prozessors: 0x000400 - 0x00040F (16 Bytes)");
  EXPECT_EQ(fit.second, "Data beyond the chip: 0x000400 - 0x00040F (16 bytes)");
  EXPECT_EQ(fitVerdict(map, chip, false).fits, false);
  const auto areas = both([&](bool en) { return areasText(map, en); });
  EXPECT_EQ(areas.first, "Informationsblock: 0x000218 - 0x00022C (Version 7)   Seriennummer-Bereich: 0x000280 - 0x0002B9");
  EXPECT_EQ(areas.second, "Information block: 0x000218 - 0x00022C (version 7)   Serial-number area: 0x000280 - 0x0002B9");

  // Both ends of a pointed-at cell are inclusive, and equal ends print as one address. A cell
  // touching several ranges names the first and counts the rest.
  const std::pair<std::pair<int64_t, int64_t>, std::pair<const char*, const char*>> points[] = {
      {{0x220, 0x221},
       {"0x000220 - 0x000221: Bereich 0x000200 - 0x0002FF (256 Bytes), Informationsblock 0x000218 - 0x00022C",
        "0x000220 - 0x000221: range 0x000200 - 0x0002FF (256 bytes), information block 0x000218 - 0x00022C"}},
      {{0x150, 0x150}, {"0x000150: frei", "0x000150: free"}},
      {{0x0C0, 0x23F},
       {"0x0000C0 - 0x00023F: Bereich 0x000000 - 0x00013F (320 Bytes) und 1 weitere, Informationsblock 0x000218 - 0x00022C",
        "0x0000C0 - 0x00023F: range 0x000000 - 0x00013F (320 bytes) and 1 more, information block 0x000218 - 0x00022C"}},
      {{0x408, 0x409},
       {"0x000408 - 0x000409: Bereich 0x000400 - 0x00040F (16 Bytes), ausserhalb des Prozessors",
        "0x000408 - 0x000409: range 0x000400 - 0x00040F (16 bytes), beyond the chip"}},
      {{0x410, 0x411}, {"0x000410 - 0x000411: kein Prozessor-Speicher", "0x000410 - 0x000411: not chip memory"}},
      {{0x284, 0x284},
       {"0x000284: Bereich 0x000200 - 0x0002FF (256 Bytes), Seriennummer-Bereich 0x000280 - 0x0002B9",
        "0x000284: range 0x000200 - 0x0002FF (256 bytes), serial-number area 0x000280 - 0x0002B9"}},
  };
  for (const auto& [where, texts] : points) {
    EXPECT_EQ(pointText(map, chip, where.first, where.second, false), texts.first);
    EXPECT_EQ(pointText(map, chip, where.first, where.second, true), texts.second);
  }
  EXPECT_EQ(firstUsedIn(map, 0x140, 0x27F), 0x200);
  // Without data in the interval its start comes back unchanged.
  EXPECT_EQ(firstUsedIn(map, 0x140, 0x1FF), 0x140);
  EXPECT_EQ(firstUsedIn(map, 0x10, 0x1F), 0x10);
}

TEST_F(MapLayoutTest, VerdictWhenTheDataFitOrTheSizeIsUnknown) {
  // Fills the chip to its very last byte, 0x3FF, which still fits.
  run(0, 0x400, 0x11);
  const MemMap::Snapshot& map = MemMap::current();
  EXPECT_EQ(fitVerdict(map, spanFor(map, kAT90S1200), false).text, "Passt in den Prozessor");
  EXPECT_EQ(fitVerdict(map, spanFor(map, kAT90S1200), true).text, "Fits the processor");
  EXPECT_EQ(fitVerdict(map, spanFor(map, kAT90S1200), true).fits, true);
  EXPECT_EQ(fitVerdict(map, spanFor(map, kUnknownCode), false).text, "Speichergroesse unbekannt");
  // The verdict has three states: fits, does not fit, and no value when the size is unknown or, as
  // at the end of this test, the buffer is empty.
  EXPECT_EQ(fitVerdict(map, spanFor(map, kUnknownCode), false).fits, std::nullopt);
  EXPECT_EQ(titleText(kUnknownCode, spanFor(map, kUnknownCode), true), "Processor code 8 unknown: used range of the buffer");
  EXPECT_EQ(titleText(kGeneric1MB, spanFor(map, kGeneric1MB), false), "Generic CPU 1MB: belegter Bereich des Puffers");
  // Three parts beyond an ATtiny13's 1 KiB: two are named.
  run(0x500, 1, 0);
  run(0x600, 2, 0);
  run(0x700, 3, 0);
  EXPECT_EQ(fitVerdict(MemMap::current(), spanFor(MemMap::current(), 50), true).text,
            "Data beyond the chip: 0x000500 (1 byte), 0x000600 - 0x000601 (2 bytes) and 1 more");
  MemRout::CLEARMEM();
  EXPECT_EQ(summaryText(MemMap::current(), false), "Keine Daten im Puffer");
  EXPECT_EQ(fitVerdict(MemMap::current(), spanFor(MemMap::current(), kAT90S1200), false).fits, std::nullopt);
}

TEST_F(MapLayoutTest, TheStripFollowsOnlyChanges) {
  fixture();
  MapStrip strip;
  // The first call reports a change because nothing has been taken over yet; the repeat with the
  // same buffer, processor and language does not.
  EXPECT_TRUE(strip.follow(kAT90S1200, false));
  EXPECT_FALSE(strip.follow(kAT90S1200, false));
  EXPECT_EQ(strip.fits, false);
  EXPECT_EQ(strip.summary,
            "AT 90S 1200: 1024 Bytes Flash\n3 Bereiche, 592 Bytes in 0x000000 - 0x00040F\n"
            "Daten ausserhalb des Prozessors: 0x000400 - 0x00040F (16 Bytes)");
  EXPECT_EQ(strip.cells(130).back(), Cell::Beyond);
  EXPECT_EQ(strip.pointText(32, 130), "0x000100 - 0x000107: Bereich 0x000000 - 0x00013F (320 Bytes)");
  MemRout::WRITEBYTE(0x400, 0x33);  // the same byte again: a change all the same
  EXPECT_TRUE(strip.follow(kAT90S1200, false));
  EXPECT_TRUE(strip.follow(25, false));  // another processor: ATmega 128 holds it all
  EXPECT_EQ(strip.fits, true);
  EXPECT_NE(strip.cells(130).back(), Cell::Beyond);
  // The language alone counts as a change, since the summary has to be composed anew.
  EXPECT_TRUE(strip.follow(25, true));
  EXPECT_EQ(strip.summary.rfind("ATMEGA 128: 131072 bytes of flash\n", 0), 0u) << strip.summary;
}

}  // namespace
}  // namespace vardo::test
