#pragma once
// The buffered line reader of the text image formats (Intel HEX, Motorola, Tektronix, hex dump)
// and its counterpart for the writers. Lines are read from a large buffer, never byte by byte from
// the system; of every line at most 255 characters are kept and the rest of the line is skipped.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace vardo::RWFiles {

class LineReader {
 public:
  enum class Result {
    Line,   // a line was read (possibly empty)
    End,    // the end of the file: no character is left
    Error,  // the platform reported a read failure
  };

  // Characters kept of one line.
  static constexpr std::size_t kMaxLine = 255;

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

// Writes text lines ended by carriage return and line feed into a fully buffered file.
class LineWriter {
 public:
  // Takes over `file` (e.g. from createForWriting); finish() or the destructor closes it.
  explicit LineWriter(std::FILE* file) : file_(file) {}
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Appends CR LF to `line` and writes it. False once any write so far has failed.
  bool writeLine(std::string& line);
  bool writeLine(const char* line);
  // Flushes and closes; false when any write, the flush or the close failed.
  bool finish();

 private:
  std::FILE* file_;
  bool ok_ = true;
};

}  // namespace vardo::RWFiles
