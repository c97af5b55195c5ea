// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ctrl-C and SIGTERM during a programmer command: the first one presses the running window's
// cancel button at its next safe point (the window lets events through there), so that the run
// ends as a cancelled run ends (the fixtures' bootloader stopped, the programmer's application
// started, the target's reset released); the command then exits with 130. A second signal ends
// the process at once. Outside such a command a signal ends the process as usual; the serial
// device's exclusive-use flag is cleared first in every case.
#include <functional>

namespace vardo::cli {

inline constexpr int kExitCancelled = 130;

// Installs the handlers of every vardo-cli run (main calls it once).
void installSignalHandlers();

// While alive, the first Ctrl-C or SIGTERM makes the next "process pending events" run `cancel`,
// which presses the window's cancel button and returns true, or returns false while the window
// is not running yet (it is asked again at the next events).
class CancelOnSignal {
 public:
  explicit CancelOnSignal(std::function<bool()> cancel);
  ~CancelOnSignal();
  CancelOnSignal(const CancelOnSignal&) = delete;
  CancelOnSignal& operator=(const CancelOnSignal&) = delete;
};

// While alive (a board loop): the first Ctrl-C, SIGTERM or SIGHUP only asks the loop to stop
// after the board in hand, with a note on stderr at once; the next one cancels the board in hand
// as above (a CancelOnSignal around each board), or, between boards, ends the process.
class StopLoopOnSignal {
 public:
  StopLoopOnSignal();
  ~StopLoopOnSignal();
  StopLoopOnSignal(const StopLoopOnSignal&) = delete;
  StopLoopOnSignal& operator=(const StopLoopOnSignal&) = delete;
};
// True once a signal asked the board loop to stop.
bool loopStopRequested();

// Runs the armed cancel once when a signal asked for it; the commands' console Uis call it when
// the running window lets events through.
void pollCancelSignal();
// True once a signal's cancel was handed to the running window.
bool cancelledBySignal();

}  // namespace vardo::cli
