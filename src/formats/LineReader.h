// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buffered line reader of the text image formats (Intel HEX, Motorola, Tektronix, hex dump)
// and its counterpart for the writers. Lines are read from a large buffer, never byte by byte from
// the system. Lines of up to 1024 characters are read whole (an Intel HEX record of 255 data bytes
// is 521 characters); of a longer line one character more is kept, so that the readers see that
// it is too long (lineTooLong), and the rest of it is skipped.
#include "formats/HexField.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vardo::RWFiles {

class LineReader {
 public:
  enum class Result {
    Line,   // a line was read (possibly empty)
    End,    // the end of the file: no character is left
    Error,  // the platform reported a read failure
  };

  // The longest line that is read whole.
  static constexpr std::size_t kMaxLine = 1024;
  // Characters kept of one line: a longer line comes out as its first kMaxLine + 1 characters.
  static constexpr std::size_t kKept = kMaxLine + 1;

  // Takes over `file` (opened for reading, e.g. by openForReading) and closes it when destroyed.
  explicit LineReader(std::FILE* file);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The whole line as it stands, blanks and control characters included. A line ends at a line
  // feed, at a carriage return followed by a line feed, or at a lone carriage return (none of
  // them is part of the line); the last line of a file may end without any of them.
  Result readLine(std::string& line);

  // The line up to the next line feed, keeping only characters whose code is above 32: blanks,
  // tabs, carriage returns and other control characters vanish wherever they stand. This is how
  // the Intel HEX reader reads files whose first line does not end with a carriage return.
  Result readVisibleLine(std::string& line);

  // Scans from the start of the file up to its first line feed (or its end), sets `crSeen` when a
  // carriage return came before it, and rewinds to the start of the file. Result Line or Error.
  Result crBeforeFirstLineFeed(bool& crSeen);

 private:
  bool fill();  // false at the end of the file or on a read failure (then failed_ is set)
  Result endResult(bool lineStarted) const;

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
  bool refilled_ = false;  // the buffer no longer holds the start of the file
};

// True for a line that was longer than LineReader::kMaxLine; the record readers refuse such a line
// (with their count fault) instead of reading a record that was cut.
inline bool lineTooLong(std::string_view line) { return line.size() > LineReader::kMaxLine; }

// Reads a file of records line by line, as the Motorola and Tektronix readers do: the reset error
// when the file cannot be opened; otherwise the buffer is cleared and every line goes to `record`,
// which stores the line's bytes and returns an empty string or its fault's message. A fault or a
// read failure ("File read error") clears the buffer again and ends the read.
std::string readRecordLines(const std::string& fileName,
                            const std::function<std::string(std::string_view line)>& record);

// Writes text lines ended by carriage return and line feed into a fully buffered file.
class LineWriter {
 public:
  // Takes over `file` (e.g. from createForWriting); finish() or the destructor closes it.
  explicit LineWriter(std::FILE* file) : file_(file) { pending_.reserve(kChunk); }
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Writes `line` and CR LF. False once any write so far has failed.
  bool writeLine(std::string_view line);
  // Flushes and closes (the file replaces the old one only when every write succeeded); false
  // when any write, the flush or the close failed.
  bool finish();

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  void flushPending();

  std::FILE* file_;
  std::string pending_;  // lines are handed to the file a chunk at a time
  bool ok_ = true;
};

// The hot paths of the record readers and writers: a megabyte image is a million bytes of
// two-digit fields, so these avoid the general conversion where its answer is plain.
namespace detail {
inline constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    t[i] = static_cast<int8_t>(i >= '0' && i <= '9'   ? i - '0'
                               : i >= 'A' && i <= 'F' ? i - 'A' + 10
                               : i >= 'a' && i <= 'f' ? i - 'a' + 10
                                                      : -1);
  }
  return t;
}();
inline constexpr char kUpperDigits[] = "0123456789ABCDEF";
}  // namespace detail

// The two-character field at position `pos` (from 1): exactly hexField(line, pos, 2).
inline std::optional<uint32_t> hexByteField(std::string_view line, std::size_t pos) {
  if (pos >= 1 && pos + 1 <= line.size()) {
    int high = detail::kHexValue[static_cast<unsigned char>(line[pos - 1])];
    int low = detail::kHexValue[static_cast<unsigned char>(line[pos])];
    if ((high | low) >= 0) return static_cast<uint32_t>(high * 16 + low);
  }
  return hexField(line, pos, 2);  // cut short or no digit: the general rule decides
}

// The field of `width` (1 to 8) characters at position `pos`: exactly hexField(line, pos, width).
inline std::optional<uint32_t> hexFieldFast(std::string_view line, std::size_t pos, std::size_t width) {
  if (pos >= 1 && width <= 8 && pos - 1 + width <= line.size()) {
    uint32_t value = 0;
    int bad = 0;
    for (std::size_t i = 0; i < width; ++i) {
      int d = detail::kHexValue[static_cast<unsigned char>(line[pos - 1 + i])];
      bad |= d;
      value = value * 16 + static_cast<uint32_t>(d & 0xF);
    }
    if (bad >= 0) return value;
  }
  return hexField(line, pos, width);
}

// Two upper-case hexadecimal digits of `b` (as appendHex(out, b, 2) gives them).
inline void appendHexByte(std::string& out, uint32_t b) {
  out.push_back(detail::kUpperDigits[(b >> 4) & 0xF]);
  out.push_back(detail::kUpperDigits[b & 0xF]);
}
// The same into a character array; returns the position behind the digits.
inline char* putHexByte(char* p, uint32_t b) {
  p[0] = detail::kUpperDigits[(b >> 4) & 0xF];
  p[1] = detail::kUpperDigits[b & 0xF];
  return p + 2;
}

}  // namespace vardo::RWFiles
