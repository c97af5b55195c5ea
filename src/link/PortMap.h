// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The COM port map: "COM1" ... "COM10" to device paths through "ComPortsW.TXT" in the program
// folder, one "COMn=/dev/..." line per port. Keys in any letter case ("com3="), a UTF-8
// byte-order mark, blank lines, lines starting with '#' and a trailing "# comment" are fine; a
// later line for the same port wins. A line that cannot be used is reported once (per process).
#include <functional>
#include <string>

namespace vardo {

// The device path for a port name. A name that is already a path (starting with '/') is used as
// it is; COMn without a usable map entry is /dev/ttyS<n-1>; anything else gives "" (no port).
// The map file is read at every call, so an edited file counts from the next open.
std::string resolvePortName(const std::string& name);

// Where reports of unusable map lines go ("ComPortsW.TXT line 3 not used: ..."); without a
// receiver they go to stderr. Each distinct line is reported once per process.
void setPortMapWarning(std::function<void(const std::string&)> receiver);
// Forgets which lines were reported (ComRt::resetState).
void resetPortMapReports();

}  // namespace vardo
