// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/LineReader.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"

#include <algorithm>
#include <cstring>

namespace vardo::RWFiles {
namespace {

// Reads and writes text files line by line through memory blocks. The reading methods share the
// unread range pos_ to len_ of one buffer and call fill() when it is used up, so a line may span
// several blocks. crBeforeFirstLineFeed() goes back to the start of the file and so belongs before
// the first line is read. The writer gathers lines in pending_, and finish() either completes or
// discards the file.
constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

LineReader::LineReader(std::FILE* file) : file_(file), buffer_(new char[kBufferSize]) {}

// The reader owns the file from construction on, which is why readRecordLines() can return
// anywhere without closing it.
LineReader::~LineReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool LineReader::fill() {
  if (file_ == nullptr || atEnd_ || failed_) return false;
  // The block held so far is about to be overwritten, so a return to the file start now needs a
  // seek.
  if (len_ > 0) refilled_ = true;
  pos_ = 0;
  len_ = std::fread(buffer_.get(), 1, kBufferSize, file_);
  if (len_ > 0) return true;
  if (std::ferror(file_)) {
    failed_ = true;
  } else {
    atEnd_ = true;
  }
  return false;
}

// A last line without a line end still counts as a line, but a read failure takes precedence over
// the part already collected.
LineReader::Result LineReader::endResult(bool lineStarted) const {
  if (failed_) return Result::Error;
  return lineStarted ? Result::Line : Result::End;
}

namespace {

// The first carriage return or line feed in [start, end), or end.
const char* findLineEnd(const char* start, const char* end) {
  const char* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
  const char* stop = lf != nullptr ? lf : end;
  // The search stops at the line feed; otherwise each line of a file without carriage returns
  // would scan the whole rest of the block.
  const char* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(stop - start)));
  return cr != nullptr ? cr : stop;
}

// The lowest character code in [start, end); written so that the compiler can vectorise it.
unsigned char lowestCode(const char* start, const char* end) {
  unsigned char lowest = 255;
  for (const char* p = start; p != end; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    lowest = c < lowest ? c : lowest;
  }
  return lowest;
}

}  // namespace

LineReader::Result LineReader::readLine(std::string& line) {
  line.clear();
  if (pos_ == len_ && !fill()) return endResult(false);
  for (;;) {
    if (pos_ == len_ && !fill()) return endResult(true);
    const char* start = buffer_.get() + pos_;
    const char* end = buffer_.get() + len_;
    const char* p = findLineEnd(start, end);
    // Characters beyond kKept are dropped but still consumed, so the next call starts at the next
    // line.
    std::size_t room = kKept - line.size();
    line.append(start, std::min(static_cast<std::size_t>(p - start), room));
    pos_ = static_cast<std::size_t>(p - buffer_.get());
    if (p == end) continue;
    ++pos_;
    // The carriage return may be the last byte of the block; the next block must then be fetched
    // before the following character can be examined.
    if (*p == '\r') {
      // A line feed right behind the carriage return belongs to the same line end.
      if (pos_ == len_ && !fill()) return endResult(true);
      if (buffer_[pos_] == '\n') ++pos_;
    }
    return Result::Line;
  }
}

// Only a line feed ends a line here. Carriage returns, blanks and other codes up to 32 are
// dropped, so "A B", a carriage return and "C" come back as "ABC".
LineReader::Result LineReader::readVisibleLine(std::string& line) {
  line.clear();
  if (pos_ == len_ && !fill()) return endResult(false);
  for (;;) {
    if (pos_ == len_ && !fill()) return endResult(true);
    const char* start = buffer_.get() + pos_;
    const char* end = buffer_.get() + len_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
    const char* stop = lf != nullptr ? lf : end;
    std::size_t length = static_cast<std::size_t>(stop - start);
    if (length <= kKept - line.size() && lowestCode(start, stop) > 32) {
      line.append(start, length);  // the usual case: nothing to drop, nothing to cut
    } else {
      for (const char* p = start; p != stop; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c > 32 && line.size() < kKept) line.push_back(static_cast<char>(c));
      }
    }
    pos_ = static_cast<std::size_t>(stop - buffer_.get());
    if (lf != nullptr) {
      ++pos_;
      return Result::Line;
    }
  }
}

// Without a line feed the search runs through the whole file.
LineReader::Result LineReader::crBeforeFirstLineFeed(bool& crSeen) {
  crSeen = false;
  bool found = false;
  while (!found) {
    if (pos_ == len_ && !fill()) break;
    const char* start = buffer_.get() + pos_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
    const char* stop = lf != nullptr ? lf : buffer_.get() + len_;
    if (std::memchr(start, '\r', static_cast<std::size_t>(stop - start)) != nullptr) crSeen = true;
    found = lf != nullptr;
    pos_ = static_cast<std::size_t>(stop - buffer_.get());
  }
  if (failed_) return Result::Error;
  // Back to the start: without a refill the buffer still holds it.
  if (!refilled_) {
    pos_ = 0;
    atEnd_ = false;
    return Result::Line;
  }
  if (std::fseek(file_, 0, SEEK_SET) != 0) {
    failed_ = true;
    return Result::Error;
  }
  // An empty range makes the next read call fill(), and the zero len_ keeps that first fill from
  // counting as a refill.
  pos_ = len_ = 0;
  atEnd_ = false;
  refilled_ = false;
  return Result::Line;
}

// The result is lost here, so a caller that must report a failed write calls finish() itself.
LineWriter::~LineWriter() { finish(); }

// After a failure ok_ stays false and later lines are thrown away, so pending_ does not keep
// growing.
void LineWriter::flushPending() {
  if (ok_ && !pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) {
    ok_ = false;
  }
  if (ok_ && std::ferror(file_)) ok_ = false;
  pending_.clear();
}

bool LineWriter::writeLine(std::string_view line) {
  pending_ += line;
  pending_ += "\r\n";
  if (pending_.size() >= kChunk) flushPending();
  // True does not mean that the line has reached the file: it may still wait in pending_.
  return ok_;
}

bool LineWriter::finish() {
  if (file_ == nullptr) return ok_;
  flushPending();
  if (!ok_) {
    discardWriting(file_);
  } else if (!finishWriting(file_)) {
    ok_ = false;
  }
  // Makes a second call, such as the destructor's, return the same result without touching the
  // file again.
  file_ = nullptr;
  return ok_;
}

std::string readRecordLines(const std::string& fileName,
                            const std::function<std::string(std::string_view line)>& record) {
  std::FILE* file = openForReading(fileName);
  if (file == nullptr) return resetErrorMessage(fileName);
  LineReader reader(file);
  MemRout::CLEARMEM();
  std::string line;
  for (;;) {
    const LineReader::Result r = reader.readLine(line);
    if (r == LineReader::Result::End) return "";
    // An empty string from record() accepts the line; any other text ends the load, clears the
    // image and becomes the result.
    std::string fault = r == LineReader::Result::Error ? std::string("File read error") : record(line);
    if (!fault.empty()) {
      MemRout::CLEARMEM();
      return fault;
    }
  }
}

}  // namespace vardo::RWFiles
