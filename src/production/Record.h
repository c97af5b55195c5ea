// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The production record: one JSON object per line. A board writes two: its "started" entry
// before any device command ({"entry":"started","board":ID,...}) and its result entry after
// ({"board":ID,"result":"pass"|"fail"|"cancelled",...} with the fields of --record). Lines are
// appended whole or not at all under an exclusive lock on the file and flushed to the disk, so
// that any number of processes can write one record. Records of earlier releases (result lines
// without "board") are read as they are.
//
// The summary joins a board's two entries: a board started with no result (a power cut, kill -9)
// counts as "outcome unknown", never as passed; its number is never handed out again.
#include "production/Store.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardo::production {

// False with `error` set when no line can be added to the record at `path` (a folder or a
// device in its place, a file or folder that cannot be written, a full disk).
bool recordUsable(const std::string& path, std::string& error);

// Appends `entry` as one line; false with `error` set when it could not be appended whole (the
// file then ends as it did before).
bool appendRecord(const std::string& path, const Json& entry, std::string& error);

// The "started" entry of a board, as the record file and the database keep it.
Json startedEntry(const BoardStart& start, const std::optional<int32_t>& number);

struct ImageCount {
  std::string file, sha256;
  int64_t boards = 0, passed = 0, failed = 0;
};

// The serial numbers of one station's passed boards: first .. last, how many, and the numbers
// inside that no passed board carries (failed boards, boards of unknown outcome, numbers never
// used), as "07000045" or "07000050 .. 07000052".
struct SerialRange {
  int32_t station = 0;
  std::string first, last;
  int64_t count = 0;
  std::vector<std::string> gaps;
};

struct Repeat {
  std::string serial;
  std::vector<int64_t> lines;  // record lines (or database row ids) of the passed boards
};

struct UnknownOutcome {
  std::string board, serial, port, time;
  int32_t station = 0;
  int64_t line = 0;
};

struct RecordSummary {
  int64_t boards = 0, passed = 0, failed = 0, cancelled = 0;
  std::vector<ImageCount> images;
  std::vector<SerialRange> ranges;        // of passed boards, per station
  std::vector<Repeat> repeated;           // a serial number on more than one passed board
  std::vector<UnknownOutcome> unknown;    // started, no result
  std::vector<int64_t> unreadable;        // lines that are no entry
};

// Gathers entries one by one (a record file line by line, or rows of the database) and joins
// them.
class RecordReader {
 public:
  // `line` numbers the entry for the messages. An entry that is neither a started entry nor a
  // result counts as unreadable.
  void add(const Json& entry, int64_t line);
  void addUnreadable(int64_t line) { summary_.unreadable.push_back(line); }
  RecordSummary summary() const;

  // When set, every entry given to add() is kept here too (vardo-cli record --export).
  std::vector<Json>* keep = nullptr;

 private:
  struct Started {
    Json entry;
    int64_t line = 0;
  };
  RecordSummary summary_;
  std::map<std::string, Started> open_;             // board id -> started entry without result yet
  std::map<std::string, std::vector<int64_t>> passedSerials_;  // serial text -> lines
  std::map<std::string, int32_t> stations_;                     // serial text -> station
};

// Feeds the record file at `path` to `reader` (with `since`, only the entries of that time,
// ISO 8601 in UTC, and later); false with `error` when it cannot be read.
bool readRecordFile(const std::string& path, RecordReader& reader, std::string& error,
                    const std::optional<std::string>& since = std::nullopt);

}  // namespace vardo::production
