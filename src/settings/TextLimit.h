// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the settings are limited in bytes, cut at a UTF-8 character boundary.
#include <cstddef>
#include <string>

namespace vardo::CoTypVar {

// At most `maxBytes` bytes of `text`; a multi-byte character that would be split is dropped whole.
inline std::string limitText(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // Step back over continuation bytes (10xxxxxx) so that no character is split; stop after the
  // three that a UTF-8 character can have, so that arbitrary bytes still give maxBytes.
  std::size_t back = 0;
  while (end > 0 && back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
    ++back;
  }
  if (back == 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = maxBytes;
  return text.substr(0, end);
}

}  // namespace vardo::CoTypVar
