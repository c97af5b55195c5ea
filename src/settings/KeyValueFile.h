// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small "key=value" files of the program folder beside the settings file (the line store, the
// production window's choices, the programming checks): one pair a line, blanks around key and
// value ignored, empty lines, lines starting with # and lines without = skipped.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vardo::CoTypVar {

// The pairs of the file in their order; nullopt when it is missing or not a regular file.
std::optional<std::vector<std::pair<std::string, std::string>>> readKeyValueFile(const std::string& path);

}  // namespace vardo::CoTypVar
