// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// program --repeat: board after board at a production line. After each board one result line
// (board count, serial number, pass/fail, seconds) goes to stdout; then the loop waits until the
// board is taken off the cable and the next one answers the programming-mode request, and goes
// on, until the count is reached or Ctrl-C (SIGINT) or SIGTERM; a summary line ends it.
#include <cstdint>
#include <functional>
#include <string>

namespace vardo::cli {

struct BoardOutcome {
  bool ok = false;
  std::string serial;  // "" when the image has no serial-number area
  int64_t ms = 0;
  std::string info;    // the programming dialog's last status line
  bool stop = false;   // no further board can be programmed (e.g. no serial number to be had)
};

// Runs `programBoard` for `count` boards (0: until interrupted); true when every board passed.
// The report gets "boards" (one object per board) and "summary".
bool runBoardLoop(int64_t count, const std::function<BoardOutcome()>& programBoard);

}  // namespace vardo::cli
