// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli record FILE: what a production record (program --record) says - boards, passed and
// failed per image, the ranges of serial numbers given to passed boards, and any serial number
// that two passed boards carry (exit 1 then, as for lines that cannot be read).
#include "Command.h"
#include "Options.h"
#include "Report.h"

#include "settings/FileWrite.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

struct ImageCount {
  std::string file;
  std::string sha256;
  int64_t boards = 0, passed = 0, failed = 0;
};

struct SerialRange {
  std::string first, last;
  int64_t count = 0;
};

// The serial text as a number, when it is one: consecutive numbers make one range.
std::optional<int64_t> serialValue(const std::string& serial) {
  if (serial.empty() || serial.size() > 18 || serial.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoll(serial);
}

std::vector<SerialRange> serialRanges(const std::map<std::string, std::vector<int64_t>>& serials) {
  // Serial texts of one length sort as their numbers; the map's order is that of the texts.
  std::vector<SerialRange> ranges;
  std::optional<int64_t> previous;
  for (const auto& [serial, lines] : serials) {
    const auto value = serialValue(serial);
    if (!ranges.empty() && value && previous && *value == *previous + 1 &&
        serial.size() == ranges.back().last.size()) {
      ranges.back().last = serial;
      ranges.back().count += 1;
    } else {
      ranges.push_back(SerialRange{serial, serial, 1});
    }
    previous = value;
  }
  return ranges;
}

std::string plural(int64_t n, const std::string& en1, const std::string& enN, const std::string& de1,
                   const std::string& deN) {
  return std::to_string(n) + " " + (n == 1 ? say(en1, de1) : say(enN, deN));
}

int runRecord(const Command& self, const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) return usageError(self, "one record FILE is required");
  const std::string& path = args[0];
  if (!CoTypVar::isReadableFile(path)) return fail(say("cannot read the record ", "Protokoll nicht lesbar: ") + path);
  std::ifstream in(path, std::ios::binary);
  std::vector<ImageCount> images;
  std::map<std::string, std::vector<int64_t>> passedSerials;  // serial text -> record lines
  std::vector<int64_t> unreadable;
  int64_t boards = 0, passed = 0, failed = 0, lineNumber = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const Json entry = Json::parse(line, nullptr, false);
    if (entry.is_discarded() || !entry.is_object() || !entry.contains("result")) {
      unreadable.push_back(lineNumber);
      continue;
    }
    const bool pass = entry.value("result", "") == "pass";
    const std::string file = entry.value("image", "");
    const std::string sha = entry.value("image_sha256", "");
    ++boards;
    (pass ? passed : failed) += 1;
    auto it = std::find_if(images.begin(), images.end(),
                           [&](const ImageCount& i) { return i.file == file && i.sha256 == sha; });
    if (it == images.end()) it = images.insert(images.end(), ImageCount{file, sha});
    ++it->boards;
    (pass ? it->passed : it->failed) += 1;
    const auto serial = entry.find("serial");
    if (pass && serial != entry.end() && serial->is_string()) passedSerials[serial->get<std::string>()].push_back(lineNumber);
  }

  const std::vector<SerialRange> ranges = serialRanges(passedSerials);
  Json jsonImages = Json::array(), jsonRanges = Json::array(), jsonTwice = Json::array();
  std::vector<std::string> text;
  text.push_back(say("record ", "Protokoll ") + path + ": " + plural(boards, "board", "boards", "Platine", "Platinen") +
                 say(", passed ", ", bestanden ") + std::to_string(passed) + say(", failed ", ", fehlgeschlagen ") +
                 std::to_string(failed));
  for (const ImageCount& i : images) {
    jsonImages.push_back(Json{{"file", i.file}, {"sha256", i.sha256}, {"boards", i.boards}, {"passed", i.passed},
                              {"failed", i.failed}});
    text.push_back(say("image ", "Image ") + i.file + " (sha256 " + (i.sha256.empty() ? "-" : i.sha256) + "): " +
                   plural(i.boards, "board", "boards", "Platine", "Platinen") + say(", passed ", ", bestanden ") +
                   std::to_string(i.passed) + say(", failed ", ", fehlgeschlagen ") + std::to_string(i.failed));
  }
  for (const SerialRange& r : ranges) {
    jsonRanges.push_back(Json{{"first", r.first}, {"last", r.last}, {"count", r.count}});
    text.push_back(say("serial numbers ", "Seriennummern ") + r.first +
                   (r.count > 1 ? " .. " + r.last : std::string()) + " (" + std::to_string(r.count) + ")");
  }
  for (const auto& [serial, lines] : passedSerials) {
    if (lines.size() < 2) continue;
    jsonTwice.push_back(Json{{"serial", serial}, {"lines", lines}});
    std::string where;
    for (int64_t n : lines) where += (where.empty() ? "" : ", ") + std::to_string(n);
    text.push_back(say("REPEATED serial number ", "WIEDERHOLTE Seriennummer ") + serial + ": " +
                   plural(int64_t(lines.size()), "passed board", "passed boards", "bestandene Platine",
                          "bestandene Platinen") +
                   say(", record lines ", ", Protokollzeilen ") + where);
  }
  if (!unreadable.empty()) {
    std::string where;
    for (int64_t n : unreadable) where += (where.empty() ? "" : ", ") + std::to_string(n);
    text.push_back(say("unreadable record lines: ", "unlesbare Protokollzeilen: ") + where);
  }
  report().fields["record"] = path;
  report().fields["summary"] = Json{{"boards", boards}, {"passed", passed}, {"failed", failed}};
  report().fields["images"] = jsonImages;
  report().fields["serial_ranges"] = jsonRanges;
  report().fields["repeated_serials"] = jsonTwice;
  report().fields["unreadable_lines"] = unreadable;
  if (!jsonOutput()) {
    for (const std::string& t : text) std::printf("%s\n", t.c_str());
  }
  if (!jsonTwice.empty()) return fail(say("a serial number was given to more than one passed board",
                                          "eine Seriennummer wurde mehr als einer bestandenen Platine gegeben"));
  if (!unreadable.empty()) return fail(say("the record has lines that cannot be read",
                                           "das Protokoll hat unlesbare Zeilen"));
  return kExitOk;
}

Command recordCommand() {
  Command c;
  c.name = "record";
  c.usage = "FILE";
  c.summary = "summarise a production record (program --record FILE): boards, passed and failed per image, "
              "serial number ranges; exit 1 when a serial number was given to two passed boards";
  return c;
}

const CommandRegistration registration{[] {
  Command c = recordCommand();
  c.run = [](const std::vector<std::string>& args) { return runRecord(recordCommand(), args); };
  return c;
}()};

}  // namespace
}  // namespace vardo::cli
