// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>

namespace vardo::avr {

// At most `maxBytes` bytes of a UTF-8 text, cut at a character boundary (the limits of texts
// such as BLBSTVAR are counted in bytes).
std::string cutText(const std::string& text, std::size_t maxBytes);
// The number of characters of a UTF-8 text.
std::size_t charCount(const std::string& text);
// The characters first .. first+count-1 (0-based) of a UTF-8 text.
std::string charSlice(const std::string& text, std::size_t first, std::size_t count);

}  // namespace vardo::avr
