// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a serial port could not be opened, in words a user can act on, in the language of LANGUAGE
// (German unless 2): no such device, permission denied (with where to get access), in use by
// another program, not a serial device.
#include <string>

namespace vardo {

// The reason for an errno value of a failed open; "" for 0.
std::string portErrorText(int err);
// "<device>: <reason>" for the port of the last OPENCOM, or "" when it opened (or the bridge is
// in use).
std::string portFailureText();

}  // namespace vardo
