#pragma once
// The COM port map: "COM1" ... "COM10" to device paths through "ComPortsW.TXT" in the program
// folder, one "COMn=/dev/..." line per port. Blank lines, lines starting with '#' and lines that
// do not fit are ignored; a later line for the same port wins.
#include <string>

namespace vardo {

// The device path for a port name. A name that is already a path (starting with '/') is used as
// it is; COMn without a map entry is /dev/ttyS<n-1>; anything else gives "" (no port).
// The map file is read at every call, so an edited file counts from the next open.
std::string resolvePortName(const std::string& name);

}  // namespace vardo
