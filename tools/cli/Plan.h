// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command that changes the device says before it starts: the plan lines on stderr
// ("plan: port COM3 -> /dev/ttyUSB0", programmer, processor and fuses with where they come from,
// serial number, erase/verify/lock), kept for --json as well. And the one check of the
// programmer every such command makes first, with the port's own reason when it failed.
#include "Report.h"

#include <string>

namespace vardo::cli {

// Prints "plan: <text>" ("Plan: " in German) on stderr; --json keeps it as a "plan" message.
void planLine(const std::string& text);

// Opens the link on the chosen port (`port` as the command line named it), synchronises with the
// programmer and closes the link again; false when no programmer answered.
bool checkProgrammer(const std::string& port);
// The message for a programmer that did not answer on `port`: the main window's text and why
// (the port's open failure, or that nothing answered on the device).
std::string noProgrammerText(const std::string& port);

// The port line ("port COM3 -> /dev/ttyUSB0") and the programmer line (type, versions, slots)
// after checkProgrammer(); fills the report's "port" and "programmer".
void planPortAndProgrammer(const std::string& port);

// The report's "port" and "programmer" objects for the last link job on `port`.
Json portJson(const std::string& port);
Json programmerJson();

}  // namespace vardo::cli
