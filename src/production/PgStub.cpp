// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for Record.cpp and Store.cpp until they land on this branch; removed then.
#include "production/Record.h"
#include "production/PgStore.h"
#include "production/Store.h"

#include "settings/FileWrite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace vardo::production {

// Whole seconds in UTC with a closing Z, the same shape kEntries gives its times; spoolLine()
// stamps a result with it.
std::string utcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool recordUsable(const std::string& path, std::string& error) {
  if (CoTypVar::canAppendToFile(path)) return true;
  error = "the record " + path + " cannot be written";
  return false;
}

// Writes one entry as one line: an indent of -1 keeps dump() from breaking lines, and line breaks
// inside strings come out escaped. Bytes that are not valid UTF-8 are replaced, where the default
// handler would throw.
bool appendRecord(const std::string& path, const Json& entry, std::string& error) {
  const std::string line = entry.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  int failure = 0;
  if (CoTypVar::appendToFile(path, line, true, &failure)) return true;
  error = "cannot append to " + path + ": " + std::strerror(failure);
  return false;
}

// Station 3 with number 42 gives "03000042", the text kReserve builds with to_char for the same
// pair. The widths are minimums: a larger value makes the text longer and is not cut.
std::string serialText(int32_t station, int32_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d%06d", int(station), int(number));
  return text;
}

Json startedEntry(const BoardStart& s, const std::optional<int32_t>& number) {
  Json e{{"entry", "started"}, {"board", s.board}, {"pool", s.pool}, {"time", s.time}, {"station", s.station},
         {"port", s.port}, {"device", s.device}, {"host", s.host}, {"operator", s.operatorName},
         {"image", s.image}, {"image_sha256", s.imageSha256}};
  // A board without a number gets neither key, so summary() gives an empty serial for it.
  if (number) {
    e["number"] = *number;
    e["serial"] = serialText(s.station, *number);
  }
  return e;
}

std::string newBoardId() {
  static const char* hex = "0123456789abcdef";
  std::string id;
  std::FILE* f = std::fopen("/dev/urandom", "rb");
  for (int i = 0; i < 16; ++i) {
    const int c = f ? std::fgetc(f) : 0;
    id += hex[(c >> 4) & 15];
    id += hex[c & 15];
  }
  if (f) std::fclose(f);
  return id;
}

std::string hostName() {
  // One byte of the zeroed buffer is held back, so a name that is cut still ends in a zero.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

std::string storeFromEnvironment(const std::optional<std::string>& option) {
  // An option that is given wins even when it is empty; openStore() then returns no store without
  // looking at the environment.
  if (option) return *option;
  const char* env = std::getenv("VARDO_STORE");
  return env ? env : "";
}

std::unique_ptr<Store> openStore(const std::string& conninfo, const std::string& pool, const std::string& recordPath) {
  if (conninfo.empty()) return nullptr;
  return makePgStore(conninfo, pool, recordPath);
}

// Pairs starts with results by board. A start stays in open_ until a result for its board arrives,
// so entries must come in time order, as kEntries sorts them: a start read after its result would
// stay open. A result without a start is still counted.
void RecordReader::add(const Json& entry, int64_t line) {
  if (entry.value("entry", "") == "started") {
    open_[entry.value("board", "")] = Started{entry, line};
    return;
  }
  if (!entry.contains("result")) {
    addUnreadable(line);
    return;
  }
  open_.erase(entry.value("board", ""));
  ++summary_.boards;
  const std::string result = entry.value("result", "");
  if (result == "pass") {
    ++summary_.passed;
    // Keeps the line of each pass under its serial; summary() needs them to find repeats.
    if (entry.contains("serial")) passedSerials_[entry.value("serial", "")].push_back(line);
  } else if (result == "fail") {
    ++summary_.failed;
  } else {
    ++summary_.cancelled;
  }
}

RecordSummary RecordReader::summary() const {
  RecordSummary s = summary_;
  for (const auto& [board, started] : open_) {
    UnknownOutcome u;
    u.board = board;
    u.serial = started.entry.value("serial", "");
    u.line = started.line;
    s.unknown.push_back(u);
  }
  for (const auto& [serial, lines] : passedSerials_) {
    if (lines.size() > 1) s.repeated.push_back(Repeat{serial, lines});
  }
  return s;
}

}  // namespace vardo::production
