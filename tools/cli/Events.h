// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The event stream of a board loop that runs as one bay of `vardo-cli gang`: with the hidden
// option --events FD, program --repeat writes one JSON object per line to file descriptor FD
// as things happen, for the gang to gather. The events ("event" names the kind):
//   ready     {"device", "programmer"}           the programmer answered; the loop starts
//   board     {"board": N}                       a board is being programmed
//   serial    {"serial": "07000041"}             the serial number in hand for that board
//   step      {"step": TEXT, "percent": P|null}  the running step and its progress
//   result    {"board", "serial", "result": "pass"|"fail", "time_ms", "info"}
//   waiting   {"for": "removal"|"board"}         the board is to be taken off / the cable is empty
//   waiting   {"for": "removal", "already_programmed": true, "serial"}  a board a loop passed before is
//                                                still on the cable; {"for": "removal", "still": true}
//                                                after 10 s of waiting for the board to go
//   programmer_lost, programmer_back             the programmer stopped answering / answers again
//   store_lost {"reason"}, store_back            the store (a database) does not answer / answers again
//   summary   {"boards", "passed", "failed"}     the loop has ended
// Without --events nothing is written.
#include "Report.h"

#include <string>
#include <vector>

namespace vardo::cli {

// Takes "--events FD" or "--events=FD" out of `args`; false with `error` set for a value that
// is not an open file descriptor.
bool takeEventsOption(std::vector<std::string>& args, std::string& error);

// True while an event stream is open.
bool eventsOn();

// Writes {"event": kind, ...fields} as one line (nothing without a stream; a gang that went away
// ends the stream quietly).
void emitEvent(const std::string& kind, Json fields = Json::object());

// A step event, only when the text or the percentage changed since the last one (-1: none).
void emitStep(const std::string& step, int percent);

}  // namespace vardo::cli
