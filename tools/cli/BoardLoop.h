// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// program --repeat: board after board at a production line. After each board one result line
// (board count, serial number, pass/fail, seconds) goes to stdout. Between boards the loop asks
// the cable, again and again, whether the programmer answers and whether a board answers its
// programming-mode request: a board counts only once it was seen gone and then present, so a
// programmer that stops answering for a while is never taken for a board change. A programmer
// that stays away longer than the wait given ends the loop. Ctrl-C, SIGTERM and SIGHUP stop it
// after the board in hand; a summary line ends it. A board that passed and was not yet seen
// taken off is remembered for the programmer (in the program folder): a loop started again
// asks for it to be taken off instead of programming it a second time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vardo::cli {

struct Command;

struct BoardOutcome {
  bool ok = false;
  std::string serial;  // "" when the image has no serial-number area
  int64_t ms = 0;
  std::string info;    // the programming dialog's last status line
  bool stop = false;   // no further board can be programmed (e.g. no serial number to be had)
  bool programmerLost = false;  // the run failed because the programmer stopped answering
  std::string board;   // its id in the record
};

struct BoardLoopSetup {
  int64_t count = 0;                // boards to program; 0: until stopped
  std::string port;                 // the port as given, for the messages
  int64_t programmerWaitMs = 60000;  // how long the programmer may stay away between boards
  // The programmer's device path: the passed board still on its cable is kept under it, so that
  // a loop started again does not program that board twice.
  std::string device;
  bool programPresent = false;  // --program-present: the board on the cable at the start is programmed all the same
};

enum class LoopEnd {
  Done,          // the count was reached
  Stopped,       // a board asked for no further one (BoardOutcome::stop)
  Signal,        // Ctrl-C, SIGTERM or SIGHUP
  NoProgrammer,  // the programmer stayed away longer than the wait
  Output,        // stdout or stderr could not be written
};

struct LoopResult {
  bool allPassed = true;
  LoopEnd end = LoopEnd::Done;
};

// Runs `programBoard` board after board. The report gets "boards" (one object per board) and
// "summary".
LoopResult runBoardLoop(const BoardLoopSetup& setup, const std::function<BoardOutcome()>& programBoard);

// The result line of one board ("board 3: serial 01000102: pass: 12.3 s") and the loop's summary
// ("boards 4: passed 3, failed 1"), in the run's language.
std::string boardLineText(int64_t board, const std::string& serial, bool ok, int64_t ms);
std::string boardsSummaryText(int64_t passed, int64_t failed);

// The checks of `program ARGS` that need no programmer (the options, the image, the processor,
// the image fitting the chip), for gang to make once before its bays start: 0, else the exit code
// with the reason told (a usage error with the usage of `cmd`).
int checkProgramImage(std::vector<std::string> args, const Command& cmd);

// program's options as its --help lists them, one "  --flag ..." entry each (the further lines of
// an entry indented deeper); gang's help lists those it passes on to its bays.
const std::string& programOptionsHelp();

// Whether the programmer on the port of the settings answers its synchronisation now (the link
// open and closed around the question).
bool programmerAnswers();

}  // namespace vardo::cli
