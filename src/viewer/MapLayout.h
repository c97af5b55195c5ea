// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a memory map of the image buffer draws, without any toolkit: the addresses it shows (the
// selected processor's memory from address 0, widened to data beyond it; for a generic CPU or a
// code the catalogue does not know, the used range of the buffer), cut into cells of one kind
// each, as a grid of rows (the memory-map window) or as one thin strip (the main window). Both
// are laid out from the buffer's snapshot, once per change of the buffer or of the size; drawing
// them only fills rectangles. The texts that go with a map are composed here too.
#include "buffer/MemMap.h"
#include "ui/Colour.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardo::MapLayout {

// What a cell shows, from the least to the most important: a cell holding several kinds shows
// the most important one, so that the two areas and data beyond the chip stay visible at any scale.
enum class Cell : uint8_t {
  NoMemory,    // drawn but no memory of the chip (past its end, or past the last row's data)
  Free,        // chip memory the buffer does not use
  Erased,      // used, but every byte holds 0xFF (erased flash)
  Data,        // used, holding data
  InfoBlock,   // the information block
  SerialArea,  // the serial-number area
  Beyond,      // used memory beyond the end of the chip
};
inline constexpr Cell kCells[] = {Cell::Data,      Cell::Erased, Cell::InfoBlock, Cell::SerialArea,
                                  Cell::Beyond,    Cell::Free,   Cell::NoMemory};

Colour cellColour(Cell cell);

struct Span {
  int64_t first = 0;      // first address drawn
  int64_t end = 0;        // first address past the drawn ones (end <= first: nothing to draw)
  int64_t chipBytes = 0;  // the processor's memory; 0 for a code the catalogue does not know
  bool usedRangeOnly = false;  // a generic CPU or an unknown code: the used range is drawn
  bool empty() const { return end <= first; }
};
Span spanFor(const MemMap::Snapshot& map, int32_t processor);

// The kind of each cell bounds[i] .. bounds[i + 1] - 1 (at least one byte each).
std::vector<Cell> classify(const MemMap::Snapshot& map, const Span& span, const std::vector<int64_t>& bounds);

// One row of `width` cells over the whole span (one pixel each).
std::vector<Cell> stripCells(const MemMap::Snapshot& map, const Span& span, int width);
// The first address under pixel column x of such a strip.
int64_t stripAddress(const Span& span, int width, int x);

// Rows of cells in a width x height pixel area: a power of two of bytes per cell and of cells per
// row, rows starting at multiples of a row's bytes, so that the row labels are round addresses.
struct Grid {
  int width = 0;
  int height = 0;
  int64_t first = 0;         // address of the first cell
  int64_t bytesPerCell = 1;
  int columns = 0;
  int rows = 0;
  int gridHeight = 0;        // pixels the rows take (rows are at most 24 pixels high)
  int labelEvery = 1;        // rows from one address label to the next
  std::vector<Cell> cells;   // row after row

  int64_t bytesPerRow() const { return bytesPerCell * columns; }
  int64_t cellFirst(int index) const { return first + index * bytesPerCell; }
  int cellLeft(int column) const { return static_cast<int>(int64_t{column} * width / columns); }
  int rowTop(int row) const { return static_cast<int>(int64_t{row} * gridHeight / rows); }
  // The cell under pixel (x, y) of the area, or nullopt outside the rows.
  std::optional<int> cellAt(int x, int y) const;
};
Grid layoutGrid(const MemMap::Snapshot& map, const Span& span, int width, int height);

// "0x001234": at least six upper-case hexadecimal digits.
std::string hexAddress(int64_t adr);

// ---- Texts (German, or English when `english`) -------------------------------------------------
// "ATMEGA 128: 131072 Bytes Flash", or what a used-range map stands for.
std::string titleText(int32_t processor, const Span& span, bool english);
// "3 Bereiche, 1234 Bytes in 0x000000 - 0x0012FF", or that the buffer is empty.
std::string summaryText(const MemMap::Snapshot& map, bool english);
// Whether the data fit the chip: fits (true), data beyond it named (false), nothing to say (no data
// or an unknown memory size: nullopt).
struct Verdict {
  std::string text;
  std::optional<bool> fits;
};
Verdict fitVerdict(const MemMap::Snapshot& map, const Span& span, bool english);
// Where the information block and the serial-number area lie.
std::string areasText(const MemMap::Snapshot& map, bool english);
// What lies at first .. last (a cell of a map): the addresses, the used range they belong to, and
// the areas they touch.
std::string pointText(const MemMap::Snapshot& map, const Span& span, int64_t first, int64_t last, bool english);
// The first used address in first .. last, else first: where a click on that cell opens the dump.
int64_t firstUsedIn(const MemMap::Snapshot& map, int64_t first, int64_t last);

// What a map was laid out for: the buffer, the processor, the language of its texts and the
// size of its area; an equal key needs no new layout.
struct LayoutKey {
  MemMap::BufferState buffer;
  int32_t processor = 0;
  int32_t language = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

// The thin map of the main window: the whole span in one row of pixels, laid out again only when
// the buffer, the processor or the width changed.
class MapStrip {
 public:
  // Takes the buffer and `processor` as they are now; true when the strip changed.
  bool follow(int32_t processor, bool english);
  // One cell per pixel column.
  const std::vector<Cell>& cells(int width);
  // What pixel column x of a strip `width` pixels wide shows.
  std::string pointText(int x, int width) const;

  Span span;
  std::string summary;  // title, used ranges and whether they fit, one line each
  std::optional<bool> fits;

 private:
  std::optional<LayoutKey> key_;
  bool english_ = false;
  int cellsWidth_ = -1;
  std::vector<Cell> cells_;
};

}  // namespace vardo::MapLayout
