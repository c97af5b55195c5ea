// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/MapLayout.h"

#include "settings/CoTypVar.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace vardo::MapLayout {
namespace {

using MemMap::BufferArea;

// Turns a snapshot of the used buffer ranges into coloured cells and descriptive text. spanFor
// chooses the addresses to show; stripCells cuts them into one slice per pixel and layoutGrid into
// power-of-two cells, and both pass their boundaries to classify, which gives each cell one state.
// The ranges must be in ascending order, as the searches and the use of the first and last range
// rely on it. Areas include their last address, while Span::end is one past it. MapStrip keeps the
// results between calls, and follow must run before its other methods so that span and summary
// match the buffer.
constexpr int kMinRowHeight = 4;          // rows get at least this many pixels ...
constexpr int kComfortableRowHeight = 16;  // ... and this many when the span is small
constexpr int kMaxRowHeight = 24;
constexpr int kLabelHeight = 16;           // pixels an address label needs
constexpr int kMinColumns = 16;

// Largest power of two not above v, for example 700 gives 512; values below 1 give 1.
int64_t pow2Floor(int64_t v) {
  int64_t p = 1;
  while (p * 2 <= v) p *= 2;
  return p;
}

// Smallest power of two not below v, for example 5 gives 8; values below 1 give 1.
int64_t pow2Ceil(int64_t v) {
  int64_t p = 1;
  while (p < v) p *= 2;
  return p;
}

// Rounds up for a >= 0 and b > 0: 10 / 4 gives 3.
int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Both ends are inclusive, so sharing a single address is enough; an absent area touches nothing.
bool touches(const std::optional<BufferArea>& area, int64_t first, int64_t last) {
  return area && area->first <= last && area->last >= first;
}

std::string areaText(const BufferArea& a) {
  return a.first == a.last ? hexAddress(a.first) : hexAddress(a.first) + " - " + hexAddress(a.last);
}

// " and 3 more": a whole format literal, so that the program's strings hold the words whole
// (text built in place from short literals leaves fragments such as "mor" in the binary).
std::string andMoreText(std::size_t n, bool english) {
  char text[48];
  std::snprintf(text, sizeof text, english ? " and %zu more" : " und %zu weitere", n);
  return text;
}

std::string bytesText(int64_t n, bool english) {
  if (n == 1) return english ? "1 byte" : "1 Byte";
  return std::to_string(n) + (english ? " bytes" : " Bytes");
}

// The ranges that touch first .. last.
std::pair<std::vector<BufferArea>::const_iterator, std::vector<BufferArea>::const_iterator> rangesIn(
    const MemMap::Snapshot& map, int64_t first, int64_t last) {
  const auto& r = map.ranges;
  // Skips the ranges that end before `first`. The result is a half-open iterator pair, with equal
  // iterators when nothing is used there.
  auto from = std::lower_bound(r.begin(), r.end(), first, [](const BufferArea& a, int64_t adr) { return a.last < adr; });
  auto to = from;
  while (to != r.end() && to->first <= last) ++to;
  return {from, to};
}

}  // namespace

Colour cellColour(Cell cell) {
  switch (cell) {
    case Cell::NoMemory: return Colour::rgb(214, 214, 214);
    case Cell::Free: return Colour::rgb(255, 255, 255);
    case Cell::Erased: return Colour::rgb(168, 204, 240);
    case Cell::Data: return Colour::rgb(24, 84, 196);
    case Cell::InfoBlock: return Colour::rgb(245, 150, 0);
    case Cell::SerialArea: return Colour::rgb(40, 170, 60);
    case Cell::Beyond: return Colour::rgb(220, 0, 0);
  }
  return colours::Black;
}

Span spanFor(const MemMap::Snapshot& map, int32_t processor) {
  Span s;
  s.chipBytes = CoTypVar::GETPROZSIZEINBYTE(processor);
  // Without a known size, or for a code from CPU_GEN_START to CPU_GEN_END, there is no chip extent
  // to draw, so the span follows the data.
  s.usedRangeOnly = s.chipBytes <= 0 || (processor >= CoTypVar::CPU_GEN_START && processor <= CoTypVar::CPU_GEN_END);
  const bool used = !map.ranges.empty();
  if (s.usedRangeOnly) {
    if (used) {
      s.first = map.ranges.front().first;
      s.end = int64_t{map.ranges.back().last} + 1;
    }
    return s;
  }
  s.first = 0;
  // Data beyond the chip widens the span so that it can be seen: 8192 chip bytes with a last used
  // address of 8999 give an end of 9000. The sum is made in 64 bits, so the highest int32_t
  // address does not overflow.
  s.end = std::max<int64_t>(s.chipBytes, used ? int64_t{map.ranges.back().last} + 1 : 0);
  return s;
}

std::vector<Cell> classify(const MemMap::Snapshot& map, const Span& span, const std::vector<int64_t>& bounds) {
  // n + 1 boundaries enclose n cells.
  std::vector<Cell> cells(bounds.empty() ? 0 : bounds.size() - 1);
  const auto& ranges = map.ranges;
  // Only moves forward, so the boundaries must not decrease. The inner loop starts from it again
  // for each cell because one range can cover several cells.
  std::size_t r = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int64_t a = bounds[i];
    // Neighbouring boundaries are equal when a strip has more pixels than bytes; such a cell still
    // stands for one byte.
    const int64_t last = std::max(bounds[i + 1], a + 1) - 1;
    const bool pastChip = span.chipBytes > 0 && a >= span.chipBytes;
    bool used = false, data = false, beyond = false;
    while (r < ranges.size() && ranges[r].last < a) ++r;
    for (std::size_t j = r; j < ranges.size() && ranges[j].first <= last; ++j) {
      const int64_t lo = std::max<int64_t>(a, ranges[j].first);
      const int64_t hi = std::min<int64_t>(last, ranges[j].last);
      used = true;
      if (span.chipBytes > 0 && hi >= span.chipBytes) beyond = true;
      // Only the part of the range inside this cell is examined, and no further once data has been
      // found.
      if (!data && MemMap::holdsData(static_cast<int32_t>(lo), static_cast<int32_t>(hi))) data = true;
    }
    Cell c = pastChip || a >= span.end ? Cell::NoMemory : Cell::Free;
    // The order is the priority when a cell covers several things: data beyond the chip wins over
    // the serial area, then the information block, then data, then erased bytes. A tiny overrun
    // therefore stays visible in a coarse cell.
    if (beyond) {
      c = Cell::Beyond;
    } else if (touches(map.serialArea, a, last)) {
      c = Cell::SerialArea;
    } else if (map.infoBlock && touches(map.infoBlock->area, a, last)) {
      c = Cell::InfoBlock;
    } else if (data) {
      c = Cell::Data;
    } else if (used) {
      c = Cell::Erased;
    }
    cells[i] = c;
  }
  return cells;
}

int64_t stripAddress(const Span& span, int width, int x) {
  if (width <= 0) return span.first;
  // Multiplying before dividing spreads the remainder: 100 bytes on 30 pixels start at 0, 3, 6,
  // 10. x == width gives exactly span.end, which stripCells needs as its last boundary.
  return span.first + (span.end - span.first) * x / width;
}

std::vector<Cell> stripCells(const MemMap::Snapshot& map, const Span& span, int width) {
  if (width <= 0 || span.empty()) return std::vector<Cell>(static_cast<std::size_t>(std::max(width, 0)), Cell::NoMemory);
  std::vector<int64_t> bounds(static_cast<std::size_t>(width) + 1);
  for (int x = 0; x <= width; ++x) bounds[static_cast<std::size_t>(x)] = stripAddress(span, width, x);
  return classify(map, span, bounds);
}

std::optional<int> Grid::cellAt(int x, int y) const {
  if (columns <= 0 || rows <= 0 || x < 0 || y < 0 || x >= width || y >= gridHeight) return std::nullopt;
  // The division is only an estimate; the loops then correct it against cellLeft, so that a point
  // on a rounded edge belongs to the cell whose left edge it has reached. The row is found the
  // same way.
  int column = static_cast<int>(int64_t{x} * columns / width);
  while (column + 1 < columns && cellLeft(column + 1) <= x) ++column;
  while (column > 0 && cellLeft(column) > x) --column;
  int row = static_cast<int>(int64_t{y} * rows / gridHeight);
  while (row + 1 < rows && rowTop(row + 1) <= y) ++row;
  while (row > 0 && rowTop(row) > y) --row;
  return row * columns + column;
}

Grid layoutGrid(const MemMap::Snapshot& map, const Span& span, int width, int height) {
  Grid g;
  g.width = width;
  g.height = height;
  if (width <= 0 || height <= 0 || span.empty()) return g;
  const int64_t maxColumns = pow2Floor(width);
  const int64_t maxRows = std::max(1, height / kMinRowHeight);
  const int64_t targetRows = std::max(1, height / kComfortableRowHeight);
  const int64_t length = span.end - span.first;
  // Doubles the bytes per cell until the rows fit. For 700 x 400 pixels and 32768 bytes,
  // maxColumns is 512, maxRows 100 and targetRows 25; one byte per cell would want 2048 columns,
  // is held to 512, and gives 64 rows, which is accepted.
  for (int64_t bpc = 1;; bpc *= 2) {
    const int64_t cells = ceilDiv(length, bpc);
    // The lower limit is itself capped by maxColumns, since clamp requires low <= high and a very
    // narrow widget has fewer than 16 columns.
    const int64_t columns = std::clamp(pow2Ceil(ceilDiv(cells, targetRows)), std::min<int64_t>(kMinColumns, maxColumns), maxColumns);
    const int64_t perRow = bpc * columns;
    // Rounded down to a whole row, so that row addresses are multiples of the row length: 0x1234
    // with 0x200 bytes per row starts at 0x1200.
    const int64_t first = span.first / perRow * perRow;
    const int64_t rows = ceilDiv(span.end - first, perRow);
    if (rows <= maxRows) {
      g.bytesPerCell = bpc;
      g.columns = static_cast<int>(columns);
      g.rows = static_cast<int>(rows);
      g.first = first;
      break;
    }
  }
  // A few rows do not stretch over the full height; the space below gridHeight stays empty and
  // cellAt finds no cell there.
  g.gridHeight = std::min<int64_t>(height, int64_t{g.rows} * kMaxRowHeight);
  const int rowHeight = std::max(1, g.gridHeight / g.rows);
  // With 64 rows in 400 pixels a row is 6 high, a label needs 3 of them, and rounding up labels
  // every 4th row.
  g.labelEvery = static_cast<int>(pow2Ceil(ceilDiv(kLabelHeight, rowHeight)));
  std::vector<int64_t> bounds(static_cast<std::size_t>(g.rows) * g.columns + 1);
  for (std::size_t i = 0; i < bounds.size(); ++i) bounds[i] = g.first + static_cast<int64_t>(i) * g.bytesPerCell;
  g.cells = classify(map, span, bounds);
  return g;
}

std::string hexAddress(int64_t adr) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%06" PRIX64, static_cast<uint64_t>(adr));
  return text;
}

std::string titleText(int32_t processor, const Span& span, bool english) {
  const std::string name = CoTypVar::GETPROZNAME(processor);
  // Must be tested before usedRangeOnly, which is also set when the size is unknown.
  if (span.chipBytes <= 0) {
    return english ? "Processor code " + std::to_string(processor) + " unknown: used range of the buffer"
                   : "Prozessor-Code " + std::to_string(processor) + " unbekannt: belegter Bereich des Puffers";
  }
  if (span.usedRangeOnly) {
    return name + (english ? ": used range of the buffer" : ": belegter Bereich des Puffers");
  }
  return name + ": " + bytesText(span.chipBytes, english) + (english ? " of flash" : " Flash");
}

std::string summaryText(const MemMap::Snapshot& map, bool english) {
  if (map.ranges.empty()) return english ? "No data in buffer" : "Keine Daten im Puffer";
  const std::size_t n = map.ranges.size();
  const std::string count = english ? std::to_string(n) + (n == 1 ? " range" : " ranges")
                                    : std::to_string(n) + (n == 1 ? " Bereich" : " Bereiche");
  return count + ", " + bytesText(map.usedBytes, english) + " in " +
         hexAddress(map.ranges.front().first) + " - " + hexAddress(map.ranges.back().last);
}

Verdict fitVerdict(const MemMap::Snapshot& map, const Span& span, bool english) {
  // An empty optional means that fitting cannot be judged; the empty text keeps follow from adding
  // a third line to the summary.
  if (map.ranges.empty()) return {"", std::nullopt};
  if (span.chipBytes <= 0) return {english ? "Memory size unknown" : "Speichergroesse unbekannt", std::nullopt};
  const auto beyond = MemMap::partsFrom(map.ranges, span.chipBytes);
  if (beyond.empty()) return {english ? "Fits the processor" : "Passt in den Prozessor", true};
  std::string text = english ? "Data beyond the chip: " : "Daten ausserhalb des Prozessors: ";
  // With five ranges beyond the chip, two are named and the text ends in "and 3 more".
  constexpr std::size_t kNamed = 2;
  for (std::size_t i = 0; i < beyond.size() && i < kNamed; ++i) {
    if (i > 0) text += ", ";
    text += areaText(beyond[i]) + " (" + bytesText(MemMap::bytesIn(beyond[i]), english) + ")";
  }
  if (beyond.size() > kNamed) {
    text += andMoreText(beyond.size() - kNamed, english);
  }
  return {text, false};
}

std::string areasText(const MemMap::Snapshot& map, bool english) {
  std::string text = english ? "Information block: " : "Informationsblock: ";
  if (map.infoBlock) {
    text += areaText(map.infoBlock->area) + (english ? " (version " : " (Version ") + std::to_string(map.infoBlock->version) + ")";
  } else {
    text += english ? "none" : "keiner";
  }
  text += english ? "   Serial-number area: " : "   Seriennummer-Bereich: ";
  text += map.serialArea ? areaText(*map.serialArea) : std::string(english ? "none" : "keiner");
  return text;
}

std::string pointText(const MemMap::Snapshot& map, const Span& s, int64_t first, int64_t last, bool english) {
  std::string text = first == last ? hexAddress(first) : hexAddress(first) + " - " + hexAddress(last);
  const auto [from, to] = rangesIn(map, first, last);
  if (from == to) {
    const bool noMemory = (s.chipBytes > 0 && first >= s.chipBytes) || first >= s.end;
    text += noMemory ? (english ? ": not chip memory" : ": kein Prozessor-Speicher") : (english ? ": free" : ": frei");
  } else {
    text += english ? ": range " : ": Bereich ";
    text += areaText(*from) + " (" + bytesText(MemMap::bytesIn(*from), english) + ")";
    if (to - from > 1) {
      text += andMoreText(static_cast<std::size_t>(to - from - 1), english);
    }
    // Both tests are needed: a range that crosses the chip's end gets the remark only at points
    // that themselves reach past the end.
    if (s.chipBytes > 0 && (to - 1)->last >= s.chipBytes && last >= s.chipBytes) {
      text += english ? ", beyond the chip" : ", ausserhalb des Prozessors";
    }
  }
  if (map.infoBlock && touches(map.infoBlock->area, first, last)) {
    text += (english ? ", information block " : ", Informationsblock ") + areaText(map.infoBlock->area);
  }
  if (touches(map.serialArea, first, last)) {
    text += (english ? ", serial-number area " : ", Seriennummer-Bereich ") + areaText(*map.serialArea);
  }
  return text;
}

int64_t firstUsedIn(const MemMap::Snapshot& map, int64_t first, int64_t last) {
  const auto [from, to] = rangesIn(map, first, last);
  // A range that began earlier yields `first` itself: for 100 .. 199, a range from 120 gives 120
  // and one from 50 gives 100.
  return from == to ? first : std::max<int64_t>(first, from->first);
}

bool MapStrip::follow(int32_t processor, bool english) {
  // Everything the texts and cells depend on apart from the width; while it is unchanged, the
  // stored results stay valid and false is returned.
  const LayoutKey now{MemMap::bufferState(), processor, english ? 2 : 1};
  if (key_ && *key_ == now) return false;
  key_ = now;
  english_ = english;
  const MemMap::Snapshot& map = MemMap::current();
  span = spanFor(map, processor);
  const Verdict verdict = fitVerdict(map, span, english);
  fits = verdict.fits;
  summary = titleText(processor, span, english) + "\n" + summaryText(map, english);
  if (!verdict.text.empty()) summary += "\n" + verdict.text;
  // Matches no real width, so the next call of cells rebuilds them even at the same size.
  cellsWidth_ = -1;
  return true;
}

const std::vector<Cell>& MapStrip::cells(int width) {
  // Only the cells of the latest width are kept, and the returned reference shows new contents
  // after the next rebuild.
  if (width != cellsWidth_) {
    cells_ = stripCells(MemMap::current(), span, width);
    cellsWidth_ = width;
  }
  return cells_;
}

std::string MapStrip::pointText(int x, int width) const {
  if (span.empty() || width <= 0 || x < 0 || x >= width) return summary;
  const int64_t first = stripAddress(span, width, x);
  // The same one-byte minimum as in classify, so the text describes the addresses that the pixel's
  // colour stands for.
  const int64_t last = std::max(stripAddress(span, width, x + 1), first + 1) - 1;
  return MapLayout::pointText(MemMap::current(), span, first, last, english_);
}

}  // namespace vardo::MapLayout
