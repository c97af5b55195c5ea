// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/Record.h"

#include "settings/CoVarStd.h"
#include "settings/FileWrite.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

namespace vardo::production {
namespace {

using CoVarStd::say;

// The last six digits of an eight-digit serial text, so "07000045" gives 45. Any other length or a
// non-digit gives nullopt, and summary() then lists that serial by itself. The check also keeps
// std::stoi from throwing.
std::optional<int32_t> serialNumberOf(const std::string& serial) {
  if (serial.size() != 8 || serial.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(serial.substr(2));
}

// The entry's own integer "station" wins. Without it the first two digits of an eight-digit serial
// serve, so "07000045" gives 7; 0 means that neither told the station.
int32_t stationOf(const Json& entry, const std::string& serial) {
  if (const auto it = entry.find("station"); it != entry.end() && it->is_number_integer()) return it->get<int32_t>();
  if (serial.size() == 8 && serial.find_first_not_of("0123456789") == std::string::npos) {
    return std::stoi(serial.substr(0, 2));
  }
  return 0;
}

// A missing key, a null and a non-string value all read as empty, so the nulls that startedEntry()
// writes look like absent fields.
std::string text(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool recordUsable(const std::string& path, std::string& error) {
  if (CoTypVar::canAppendToFile(path)) return true;
  error = say("the record " + path + " cannot be written (not a writable file in a writable folder)",
              "das Protokoll " + path + " kann nicht geschrieben werden (keine beschreibbare Datei in einem "
              "beschreibbaren Ordner)");
  return false;
}

bool appendRecord(const std::string& path, const Json& entry, std::string& error) {
  // The compact dump escapes line breaks inside strings, which keeps the entry on one line.
  // Invalid UTF-8 is replaced, where the default handler would throw.
  const std::string line = entry.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  int failure = 0;
  if (CoTypVar::appendToFile(path, line, true, &failure)) return true;
  // The message carries the entry itself, without its newline, so its content can still be
  // recovered from the error text.
  error = say("this line could not be added to the record " + path + " (" + std::strerror(failure) + "): ",
              "diese Zeile konnte nicht an das Protokoll " + path + " angehaengt werden (" +
                  std::strerror(failure) + "): ") +
          line.substr(0, line.size() - 1);
  return false;
}

Json startedEntry(const BoardStart& start, const std::optional<int32_t>& number) {
  Json e{{"entry", "started"}, {"board", start.board}, {"time", start.time}, {"station", start.station}};
  if (!start.operatorName.empty()) e["operator"] = start.operatorName;
  e["port"] = start.port;
  e["device"] = start.device;
  e["host"] = start.host;
  e["pool"] = start.pool;
  e["image"] = start.image;
  e["image_sha256"] = start.imageSha256.empty() ? Json(nullptr) : Json(start.imageSha256);
  e["serial"] = number ? Json(serialText(start.station, *number)) : Json(nullptr);
  return e;
}

// Entries must come in record order: a started entry waits in open_ until a result with the same
// board id removes it. A result fed before its started entry would leave the board open, and
// summary() would count it again as unknown.
void RecordReader::add(const Json& entry, int64_t line) {
  if (keep) keep->push_back(entry);
  if (!entry.is_object()) {
    summary_.unreadable.push_back(line);
    return;
  }
  const std::string board = text(entry, "board");
  if (text(entry, "entry") == "started" && !board.empty()) {
    open_[board] = Started{entry, line};
    return;
  }
  // A started entry without a board id ends here too, since no result could be joined to it.
  if (!entry.contains("result")) {
    summary_.unreadable.push_back(line);
    return;
  }
  if (!board.empty()) open_.erase(board);
  const std::string result = text(entry, "result");
  const bool pass = result == "pass";
  ++summary_.boards;
  if (pass) {
    ++summary_.passed;
  } else if (result == "cancelled") {
    ++summary_.cancelled;
  } else {
    // Any other result text, or a result that is not a string, counts as failed.
    ++summary_.failed;
  }
  const std::string file = text(entry, "image"), sha = text(entry, "image_sha256");
  auto it = std::find_if(summary_.images.begin(), summary_.images.end(),
                         [&](const ImageCount& i) { return i.file == file && i.sha256 == sha; });
  if (it == summary_.images.end()) it = summary_.images.insert(summary_.images.end(), ImageCount{file, sha});
  // ImageCount has no cancelled field: a cancelled board raises its image's failed count, though
  // the summary's totals keep the two apart.
  ++it->boards;
  (pass ? it->passed : it->failed) += 1;
  const std::string serial = text(entry, "serial");
  if (pass && !serial.empty()) {
    passedSerials_[serial].push_back(line);
    stations_[serial] = stationOf(entry, serial);
  }
}

// Works on a copy, so it can be called between add() calls without counting open boards twice.
RecordSummary RecordReader::summary() const {
  RecordSummary s = summary_;
  for (const auto& [board, started] : open_) {
    s.unknown.push_back(UnknownOutcome{board, text(started.entry, "serial"), text(started.entry, "port"),
                                       text(started.entry, "time"), stationOf(started.entry, text(started.entry, "serial")),
                                       started.line});
  }
  std::sort(s.unknown.begin(), s.unknown.end(),
            [](const UnknownOutcome& a, const UnknownOutcome& b) { return a.line < b.line; });
  // add() counts a board only at its result, so the open ones join the total here.
  s.boards += int64_t(s.unknown.size());

  // Ranges per station. The numbers of a pool are shared by its stations: a number between a
  // station's first and last that another station's passed board carries is no gap.
  std::set<int32_t> passedNumbers;
  std::map<int32_t, std::vector<std::pair<int32_t, std::string>>> byStation;
  for (const auto& [serial, lines] : passedSerials_) {
    if (lines.size() > 1) s.repeated.push_back(Repeat{serial, lines});
    const auto number = serialNumberOf(serial);
    const int32_t station = stations_.at(serial);
    // A serial without a six-digit number has no neighbours to compare: it becomes a range of one,
    // without gaps.
    if (!number) {
      s.ranges.push_back(SerialRange{station, serial, serial, 1, {}});
      continue;
    }
    passedNumbers.insert(*number);
    byStation[station].emplace_back(*number, serial);
  }
  // Starts only after passedNumbers holds the numbers of all stations; otherwise another station's
  // number could show up as a gap.
  for (auto& [station, numbers] : byStation) {
    std::sort(numbers.begin(), numbers.end());
    SerialRange r{station, numbers.front().second, numbers.back().second, int64_t(numbers.size()), {}};
    int32_t from = -1;
    // `from` is the first number of the open gap, or -1 outside one. With 44, 46 and 50 passed at
    // station 7, 46 closes "07000045" and 50 closes "07000047 .. 07000049".
    for (int32_t n = numbers.front().first; n <= numbers.back().first + 1; ++n) {
      const bool missing = n <= numbers.back().first && !passedNumbers.count(n);
      if (missing && from < 0) from = n;
      if (!missing && from >= 0) {
        r.gaps.push_back(from == n - 1 ? serialText(station, from)
                                       : serialText(station, from) + " .. " + serialText(station, n - 1));
        from = -1;
      }
    }
    s.ranges.push_back(r);
  }
  return s;
}

bool readRecordFile(const std::string& path, RecordReader& reader, std::string& error,
                    const std::optional<std::string>& since) {
  if (!CoTypVar::isReadableFile(path)) {
    error = say("cannot read the record ", "Protokoll nicht lesbar: ") + path;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // Blank lines are skipped but still numbered, so reported numbers match the lines of the file.
  for (int64_t number = 1; std::getline(in, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const Json entry = Json::parse(line, nullptr, false);
    if (entry.is_discarded()) {
      reader.addUnreadable(number);
    } else if (since && entry.is_object() && text(entry, "time") < *since) {
      // An entry without a time reads as empty and is dropped here too, while unparsable lines are
      // reported whatever `since` says.
      continue;  // ISO 8601 times in UTC sort as their texts
    } else {
      reader.add(entry, number);
    }
  }
  return true;
}

}  // namespace vardo::production
