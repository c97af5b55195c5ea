// SPDX-License-Identifier: GPL-3.0-or-later
#include "GangRow.h"

#include <cstdint>

namespace vardo::cli {
namespace {

// Builds a row by trial: compose() renders a candidate from the chosen parts, textColumns()
// measures it, and layOutBayRow() settles which optional parts join or how far the activity is
// shortened. Widths are counted in characters by skipping UTF-8 continuation bytes (10xxxxxx), so
// padding, cutting and fitting share one measure. Nothing is kept between calls.
bool continuationByte(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// Which of the parts that need not be there are.
struct Shown {
  bool board = false;
  bool last = false;
  bool device = false;
};

std::string compose(const BayRowText& row, size_t portWidth, const Shown& shown, const std::string& activity) {
  const size_t portColumns = textColumns(row.port);
  // The comparison guards the unsigned subtraction: a port wider than portWidth gets no padding
  // instead of a huge wrapped count.
  std::string text = row.port + std::string(portWidth > portColumns ? portWidth - portColumns : 0, ' ');
  if (shown.device && !row.device.empty()) text += " -> " + row.device;
  if (!row.station.empty()) text += " " + row.station;
  text += "  " + row.counts;
  // "board 4 07000041: Program is running ... 68 %"
  std::string doing = shown.board ? row.board : std::string();
  // Each separator depends on what is already in `doing`, so a missing board or serial leaves no
  // stray blank or colon in front of the next part.
  if (!row.serial.empty()) doing += (doing.empty() ? "" : " ") + row.serial;
  if (!activity.empty()) doing += (doing.empty() ? "" : ": ") + activity;
  if (!row.percent.empty()) doing += (doing.empty() ? "" : " ") + row.percent;
  if (!doing.empty()) text += "  " + doing;
  if (shown.last && !row.last.empty()) text += "  " + row.last;
  return text;
}

}  // namespace

size_t textColumns(const std::string& text) {
  size_t columns = 0;
  for (const char c : text) columns += continuationByte(c) ? 0 : 1;
  return columns;
}

std::string cutToColumns(const std::string& text, size_t columns) {
  size_t end = 0, taken = 0;
  while (end < text.size()) {
    // The limit is tested only at the first byte of a character, so the continuation bytes of the
    // last one taken still go along.
    if (!continuationByte(text[end])) {
      if (taken == columns) break;
      ++taken;
    }
    ++end;
  }
  return text.substr(0, end);
}

std::string layOutBayRow(const BayRowText& row, size_t portWidth, size_t width) {
  Shown shown;
  // Without a serial number the board's number is all that names the board in hand.
  shown.board = row.serial.empty();
  auto fits = [&](const Shown& s) { return textColumns(compose(row, portWidth, s, row.activity)) <= width; };
  if (!fits(shown)) {
    const size_t full = textColumns(row.activity);
    // `keep` runs from full - 1 down to 0. The dots cost three columns, so the first trials can be
    // wider than the whole activity. At 0 the activity is dropped and the row returned even if it
    // is still too wide; an empty activity skips the loop.
    for (size_t keep = full; keep-- > 0;) {
      const std::string shorter = keep == 0 ? std::string() : cutToColumns(row.activity, keep) + "...";
      const std::string text = compose(row, portWidth, shown, shorter);
      if (textColumns(text) <= width || keep == 0) return text;
    }
    return compose(row, portWidth, shown, row.activity);
  }
  // The order is the priority. Each part is tried on top of those already accepted, and one that
  // is too wide is passed over, so a narrower later part can still join.
  for (bool Shown::*part : {&Shown::last, &Shown::board, &Shown::device}) {
    Shown more = shown;
    more.*part = true;
    if (fits(more)) shown = more;
  }
  return compose(row, portWidth, shown, row.activity);
}

}  // namespace vardo::cli
