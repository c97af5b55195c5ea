// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of the desktop program: `vardo [FILE]`, `vardo --help`, `vardo --version`.
#include <string>
#include <vector>

namespace vardo {

struct StartArgs {
  bool help = false;
  bool version = false;
  std::string file;   // the image file to open at start; empty for none
  std::string error;  // a usage error to report (exit code 2); empty when the line is fine
};

// `args` are the arguments after the program name, the toolkit's own options already removed.
// "--" ends the options, so that a file whose name starts with '-' can be named.
StartArgs parseStartArgs(const std::vector<std::string>& args);

// The arguments without the toolkit's own options (-platform NAME, -style NAME, -reverse, ...,
// also written with two dashes) and their values: what is left for parseStartArgs. Used before
// the toolkit starts, so that a usage error is reported without a display.
std::vector<std::string> withoutToolkitOptions(const std::vector<std::string>& args);

// The text of `vardo --help`.
std::string startHelp();

}  // namespace vardo
