// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli record FILE | --store CONNINFO: what a production record says - boards, passed,
// failed and of unknown outcome per image, the ranges of serial numbers per station with their
// gaps, and any serial number that two passed boards carry (exit 1 then, as for lines that
// cannot be read).
#include "Command.h"
#include "Options.h"
#include "Report.h"
#include "FileArg.h"
#include "StoreArg.h"

#include "production/Record.h"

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

using production::RecordSummary;

// Only 1 takes the singular, so zero reads "0 boards".
std::string plural(int64_t n, const std::string& en1, const std::string& enN, const std::string& de1,
                   const std::string& deN) {
  return std::to_string(n) + " " + (n == 1 ? say(en1, de1) : say(enN, deN));
}

std::string joined(const std::vector<int64_t>& numbers) {
  std::string text;
  for (int64_t n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

// At most this many gaps are named in a range's line; --json has them all.
constexpr size_t kGapsNamed = 8;

// Builds the text form of the summary without printing it: first the totals, then images, serial
// ranges, repeats, unknown outcomes and unreadable lines. Sections without entries add no line, so
// an empty record gives just the totals.
std::vector<std::string> summaryLines(const std::string& source, const RecordSummary& r) {
  std::vector<std::string> text;
  // Passed and failed are named even when zero; cancelled and unknown outcomes appear only when
  // there are some.
  text.push_back(say("record ", "Protokoll ") + source + ": " + plural(r.boards, "board", "boards", "Platine", "Platinen") +
                 say(", passed ", ", bestanden ") + std::to_string(r.passed) + say(", failed ", ", fehlgeschlagen ") +
                 std::to_string(r.failed) +
                 (r.cancelled ? say(", cancelled ", ", abgebrochen ") + std::to_string(r.cancelled) : std::string()) +
                 (r.unknown.empty() ? std::string()
                                    : say(", outcome unknown ", ", Ergebnis unbekannt ") + std::to_string(r.unknown.size())));
  for (const production::ImageCount& i : r.images) {
    // A "-" stands in for an empty hash, so the parentheses never end in a bare label.
    text.push_back(say("image ", "Image ") + i.file + " (sha256 " + (i.sha256.empty() ? "-" : i.sha256) + "): " +
                   plural(i.boards, "board", "boards", "Platine", "Platinen") + say(", passed ", ", bestanden ") +
                   std::to_string(i.passed) + say(", failed ", ", fehlgeschlagen ") + std::to_string(i.failed));
  }
  for (const production::SerialRange& g : r.ranges) {
    // A range that holds a single number shows it once, without the ".." part.
    std::string line = say("station ", "Station ") + std::to_string(g.station) + say(": serial numbers ", ": Seriennummern ") +
                       g.first + (g.first != g.last ? " .. " + g.last : std::string()) + " (" +
                       plural(g.count, "passed board", "passed boards", "bestandene Platine", "bestandene Platinen") + ")";
    if (!g.gaps.empty()) {
      line += say(", gaps ", ", Luecken ");
      // The separator depends on the index, so the first gap follows the word "gaps" directly.
      for (size_t i = 0; i < g.gaps.size() && i < kGapsNamed; ++i) line += (i ? ", " : "") + g.gaps[i];
      // With 10 gaps the line names 8 and ends in "and 2 more"; with exactly 8 nothing is added.
      if (g.gaps.size() > kGapsNamed) line += say(" and ", " und ") + std::to_string(g.gaps.size() - kGapsNamed) + say(" more", " weitere");
    }
    text.push_back(line);
  }
  // The record lines are listed with each repeated number so that the boards concerned can be
  // found in the record.
  for (const production::Repeat& rep : r.repeated) {
    text.push_back(say("REPEATED serial number ", "WIEDERHOLTE Seriennummer ") + rep.serial + ": " +
                   plural(int64_t(rep.lines.size()), "passed board", "passed boards", "bestandene Platine",
                          "bestandene Platinen") +
                   say(", record lines ", ", Protokollzeilen ") + joined(rep.lines));
  }
  for (const production::UnknownOutcome& u : r.unknown) {
    text.push_back(say("OUTCOME UNKNOWN: board started ", "ERGEBNIS UNBEKANNT: Platine begonnen ") + u.time +
                   say(" on ", " an ") + u.port + say(", station ", ", Station ") + std::to_string(u.station) +
                   (u.serial.empty() ? std::string() : say(", serial ", ", Seriennummer ") + u.serial) +
                   say(" (record line ", " (Protokollzeile ") + std::to_string(u.line) +
                   say("): no result; its number is not given again", "): kein Ergebnis; ihre Nummer wird nicht wieder vergeben"));
  }
  if (!r.unreadable.empty()) text.push_back(say("unreadable record lines: ", "unlesbare Protokollzeilen: ") + joined(r.unreadable));
  return text;
}

// Puts the same summary into the report for --json. Every array is set even when empty, so a
// reader finds the same keys for each record, and the gaps are listed in full here.
void reportSummary(const std::string& source, const RecordSummary& r) {
  Json images = Json::array(), ranges = Json::array(), twice = Json::array(), unknown = Json::array();
  for (const production::ImageCount& i : r.images) {
    images.push_back(Json{{"file", i.file}, {"sha256", i.sha256}, {"boards", i.boards}, {"passed", i.passed},
                          {"failed", i.failed}});
  }
  for (const production::SerialRange& g : r.ranges) {
    ranges.push_back(Json{{"station", g.station}, {"first", g.first}, {"last", g.last}, {"count", g.count}, {"gaps", g.gaps}});
  }
  for (const production::Repeat& rep : r.repeated) twice.push_back(Json{{"serial", rep.serial}, {"lines", rep.lines}});
  for (const production::UnknownOutcome& u : r.unknown) {
    // An absent serial number becomes null, which a reader can tell apart from a text.
    unknown.push_back(Json{{"board", u.board}, {"serial", u.serial.empty() ? Json(nullptr) : Json(u.serial)},
                           {"station", u.station}, {"port", u.port}, {"time", u.time}, {"line", u.line}});
  }
  report().fields["record"] = source;
  // "outcome_unknown" appears twice: here, inside "summary", as a count, and at the top level as
  // the array of the boards themselves.
  report().fields["summary"] = Json{{"boards", r.boards},       {"passed", r.passed}, {"failed", r.failed},
                                    {"cancelled", r.cancelled}, {"outcome_unknown", int64_t(r.unknown.size())}};
  report().fields["images"] = images;
  report().fields["serial_ranges"] = ranges;
  report().fields["repeated_serials"] = twice;
  report().fields["outcome_unknown"] = unknown;
  report().fields["unreadable_lines"] = r.unreadable;
}

// Reads the record from a file or a store through one reader, writes the export if asked, reports
// the summary and only then decides the exit code. Any step that returns a refusal text ends the
// command before the later ones.
int runRecord(const Command& self, std::vector<std::string> args) {
  FlagArgs p;
  std::string error;
  if (!parseFlags(args, {"--store", "--pool", "--since", "--export"}, {}, p, error)) return usageError(self, error);
  const std::optional<std::string> storeOption = flagValue(p.values, "--store");
  const std::string conninfo = production::storeFromEnvironment(storeOption);
  // An explicit --store selects the store. A store known only from the environment is used just
  // when no FILE is given, so naming a file wins over the environment.
  const bool fromStore = storeOption.has_value() || (p.positional.empty() && !conninfo.empty());
  // With a store any positional argument is refused, so FILE together with --store is a usage
  // error; without one exactly one FILE is needed.
  if (fromStore ? !p.positional.empty() : p.positional.size() != 1) {
    return usageError(self, "one record FILE is required (or --store CONNINFO)");
  }
  const std::optional<std::string> since = flagValue(p.values, "--since");
  // The length is tested first so that the indexes 4 and 7 exist; in 2024-03-05 they are the
  // places of the two dashes.
  if (since && (since->size() < 10 || (*since)[4] != '-' || (*since)[7] != '-')) {
    return usageError(self, "--since takes a time in UTC as YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ");
  }
  StoreChoice choice;
  std::map<std::string, std::string> values = p.values;
  values.erase("--record");
  // The file is handed on as if it had been given with --record, so takeStoreOptions makes a store
  // of it and both sources are read through choice.store below.
  if (!fromStore) values["--record"] = p.positional[0];
  // An explicit empty --store marks the option as given, so that a file read does not depend on a
  // store set in the environment.
  if (!fromStore) values["--store"] = "";
  if (!takeStoreOptions(values, choice, error)) return usageError(self, error);
  production::RecordReader reader;
  std::vector<Json> exported;
  const std::optional<std::string> exportPath = flagValue(p.values, "--export");
  // Entries are collected only for --export; otherwise the reader gets no vector. The pointer
  // refers to the local above, which has to stay in place while readEntries runs.
  reader.keep = exportPath ? &exported : nullptr;
  if (fromStore) {
    // An empty text means no objection, here and for readEntries. Only the store chosen by --store
    // or the environment is checked before reading.
    if (const std::string refusal = choice.store->check(); !refusal.empty()) return fail(refusal);
  }
  if (const std::string refusal = choice.store->readEntries(since, reader); !refusal.empty()) return fail(refusal);
  const RecordSummary r = reader.summary();
  const std::string source = fromStore ? choice.store->name() + " (" + say("pool ", "Pool ") + choice.pool + ")" : p.positional[0];
  if (exportPath) {
    std::string lines;
    // The whole text is built before the target is touched. Each entry becomes one line, with
    // invalid UTF-8 replaced instead of ending the command with an exception.
    for (const Json& e : exported) lines += e.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    if (const auto problem = outputFileProblem(*exportPath)) return fail(*problem);
    // A failed export returns before reportSummary, so neither the text lines nor the summary
    // fields come out in that case.
    if (!CoTypVar::replaceFile(*exportPath, lines)) {
      return fail(say("cannot write ", "nicht schreibbar: ") + *exportPath);
    }
    report().fields["exported"] = Json{{"file", *exportPath}, {"entries", exported.size()}};
  }
  reportSummary(source, r);
  if (!jsonOutput()) {
    for (const std::string& t : summaryLines(source, r)) std::printf("%s\n", t.c_str());
  }
  // Tested after the output, so the lines that show which boards are concerned are already printed
  // when the command fails. A repeated number goes before unreadable lines: with both, it is the
  // reason given.
  if (!r.repeated.empty()) return fail(say("a serial number was given to more than one passed board",
                                           "eine Seriennummer wurde mehr als einer bestandenen Platine gegeben"));
  if (!r.unreadable.empty()) return fail(say("the record has lines that cannot be read",
                                             "das Protokoll hat unlesbare Zeilen"));
  return kExitOk;
}

// Describes the command without its run function, which the registration below adds. runRecord
// gets such a description for its usage errors.
Command recordCommand() {
  Command c;
  c.name = "record";
  c.usage = "FILE | --store CONNINFO [--pool NAME] [--since TIME] [--export FILE]";
  c.summary = "summarise a production record (program --record FILE, or the store of a line): boards, passed, "
              "failed and of unknown outcome per image, serial number ranges per station with their gaps; exit 1 "
              "when a serial number was given to two passed boards";
  c.options =
      "  --store CONNINFO    the record of a PostgreSQL store (libpq connection string or URI; also VARDO_STORE)\n"
      "  --pool NAME         the serial-number pool of the store (default \"default\")\n"
      "  --since TIME        only boards started at TIME (UTC, YYYY-MM-DD[THH:MM:SSZ]) or later\n"
      "  --export FILE       also write every entry as one JSON line to FILE\n";
  return c;
}

const CommandRegistration registration{[] {
  Command c = recordCommand();
  // The description is built anew for each run, so the function holds no reference to the
  // registered object.
  c.run = [](const std::vector<std::string>& args) { return runRecord(recordCommand(), args); };
  return c;
}()};

}  // namespace
}  // namespace vardo::cli
