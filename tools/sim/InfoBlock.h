// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main version that a firmware image's information block (or its 0xA5 0xAA 0x56 marker)
// names, found the way the program's image scan finds it.
#include <cstdint>
#include <optional>
#include <vector>

namespace vardo::sim {

// The main version of the image held in bytes[0 .. end); nullopt when it carries none.
std::optional<int> imageMainVersion(const std::vector<uint8_t>& bytes);

}  // namespace vardo::sim
