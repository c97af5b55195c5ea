// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exclusive-use flag of the serial device in use must be cleared on every way out of the
// process: a pseudo-terminal keeps the flag after the last close, and a run killed by Ctrl-C or
// SIGTERM would lock every later run out of it.
namespace vardo {

// The descriptor of the serial device that now carries the flag (-1: none); kept by the
// termios port.
void noteExclusivePort(int fd);
// Clears the flag of that device. Safe to call from a signal handler.
void releaseExclusivePort();
// For SIGINT, SIGTERM, SIGHUP and SIGQUIT that would end the process by default: the flag is
// cleared first, then the signal ends the process as it would have.
void releaseExclusivePortWhenKilled();

}  // namespace vardo
