// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/TextCut.h"

namespace vardo::avr {
namespace {

// Cuts, counts and slices UTF-8 by telling continuation bytes (10xxxxxx) from bytes that begin a
// character; nothing is decoded or validated.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of character number `index` (or text.size() when the text is shorter).
std::size_t byteOffset(const std::string& text, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < index && pos < text.size(); ++n) {
    ++pos;
    while (pos < text.size() && isContinuation(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  return pos;
}

}  // namespace

std::string cutText(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte dropped. If it continues a character, the cut moves back to that
  // character's start: "aä" (3 bytes) cut to 2 gives "a".
  std::size_t end = maxBytes;
  while (end > 0 && isContinuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

std::size_t charCount(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if (!isContinuation(c)) ++n;
  }
  return n;
}

std::string charSlice(const std::string& text, std::size_t first, std::size_t count) {
  const std::size_t from = byteOffset(text, first);
  // A start past the end makes both offsets text.size(), which substr accepts and answers with an
  // empty string.
  const std::size_t to = byteOffset(text, first + count);
  return text.substr(from, to - from);
}

}  // namespace vardo::avr
