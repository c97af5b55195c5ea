// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One bay's row of the gang's live view, laid out for the terminal's width. What the operator
// at the bay needs is always there: the port, the station, the boards passed and failed, and the
// board in hand with its serial number, step and percentage (or what the bay waits for, or how
// it ended). The rest joins in the order of its use as far as the width has room: the last
// result, the board's number, the device the port reached. The texts come translated; the layout
// knows no language.
#include <cstddef>
#include <string>

namespace vardo::cli {

struct BayRowText {
  std::string port;      // padded to the widest port of the gang
  std::string station;   // "#7", or empty
  std::string counts;    // "passed 3 failed 1"
  std::string board;     // "board 4" while a board is in hand, else empty
  std::string serial;    // the serial text of the board in hand, or empty
  std::string activity;  // the step of the board in hand, what the bay waits for, or its end
  std::string percent;   // "68 %", or empty
  std::string last;      // "last: board 3: serial 07000041: pass: 1.5 s", or empty
  std::string device;    // the device the port reached when it is not the port itself, or empty
};

// The row in at most `width` columns when its essential part fits; the activity is shortened
// (never the serial number or the percentage) when that alone does not fit.
std::string layOutBayRow(const BayRowText& row, size_t portWidth, size_t width);

// Columns a UTF-8 text takes on a terminal (one per character).
size_t textColumns(const std::string& text);

// The text cut to at most `columns` columns, at a character boundary.
std::string cutToColumns(const std::string& text, size_t columns);

}  // namespace vardo::cli
