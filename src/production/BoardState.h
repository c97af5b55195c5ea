// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a board loop knows of the board on a programmer's cable, kept per programmer (its device
// path) in the program folder so that it survives a restart, kill -9 and a power cut: the board
// it passed and has not seen taken off yet. A new loop on that programmer does not program such a
// board again: it asks for it to be taken off first.
#include <optional>
#include <string>

namespace vardo::production {

struct BoardOnCable {
  std::string serial;  // "" when the image had no serial-number area
  std::string board;   // the board's id in the record
  std::string time;    // when it passed, UTC ISO 8601
};

// The passed board still on the cable of the programmer at `device`, if any.
std::optional<BoardOnCable> boardOnCable(const std::string& device);
// A board passed on `device` and is on its cable. On the disk when it returns; false when it
// could not be kept.
bool keepBoardOnCable(const std::string& device, const BoardOnCable& board);
// The cable of `device` was seen without a board.
void forgetBoardOnCable(const std::string& device);

}  // namespace vardo::production
