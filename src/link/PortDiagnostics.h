// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a serial port could not be opened, in words a user can act on, in the language of LANGUAGE
// (German unless 2): no such device, permission denied (with where to get access), in use by
// another program, not a serial device.
#include <string>

namespace vardo {

// The udev rules of an installation whose programs lie in `executableFolder`
// (<prefix>/bin -> <prefix>/lib/udev/rules.d/60-vardo.rules), or "" when there are none (a build
// tree, a copy on a USB stick).
std::string udevRulesBeside(const std::string& executableFolder);
// The same for the running program.
std::string installedUdevRules();

// The reason for an errno value of a failed open of `device`; "" for 0. Permission denied says
// where access comes from: for a plain serial port of the PC (/dev/ttyS*) the group dialout; for
// any other device (the programmer's USB serial device) also the udev rules, the installed ones
// `rulesFile` when there are, else those of packaging/.
std::string portErrorText(int err, const std::string& device = {},
                          const std::string& rulesFile = installedUdevRules());
// "<device>: <reason>" for the port of the last OPENCOM, or "" when it opened (or the bridge is
// in use).
std::string portFailureText();

}  // namespace vardo
