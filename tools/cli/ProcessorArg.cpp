// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli processors: the processor catalogue; and the --processor argument of the programmer
// commands, which takes a code or a name of that catalogue.
#include "ProcessorArg.h"

#include "Command.h"
#include "Options.h"
#include "Report.h"

#include "buffer/MemRout.h"
#include "settings/CoTypVar.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace vardo::cli {

namespace {

// Upper case without blanks, '-' and '_': "ATmega 328" and "atmega-328" read alike.
std::string nameKey(const std::string& text) {
  std::string key;
  // Taken as unsigned char because std::toupper is undefined for the negative values that a plain
  // char can hold, as for bytes of an umlaut.
  for (unsigned char c : text) {
    if (c != ' ' && c != '\t' && c != '-' && c != '_') key.push_back(static_cast<char>(std::toupper(c)));
  }
  return key;
}

}  // namespace

// A text that parses as a decimal from 0 to 255 is settled as a code and not tried as a name.
// Whatever parseNumber refuses goes on to the comparison of names.
std::optional<int32_t> parseProcessorArg(const std::string& text) {
  if (const auto code = parseNumber(text, 10, 0, 255)) {
    // A code belongs to the catalogue when it has a flash size above zero, so a number in range
    // without one is refused here.
    if (CoTypVar::GETPROZSIZEINBYTE(*code) > 0) return code;
    return std::nullopt;
  }
  const std::string key = nameKey(text);
  // A text made only of blanks, '-' and '_' leaves an empty key, which must not be compared with
  // the rows.
  if (key.empty()) return std::nullopt;
  // Settled before the walk, so this name gives the same code however the rows spell theirs.
  if (key == "ATMEGA48") return CoTypVar::ATMEGA48;
  for (const CoTypVar::ProzRow& row : CoTypVar::prozCatalogue()) {
    // Both sides go through nameKey, so "atmega-328" and a row named "ATMEGA 328" meet as
    // ATMEGA328. The first row that matches by name or constant decides.
    if (key == nameKey(row.name) || key == nameKey(row.constant)) return row.code;
  }
  return std::nullopt;
}

std::string unknownProcessorText(const std::string& text) {
  return say("--processor " + text + " is not a processor of the catalogue (vardo-cli processors lists them)",
             "--processor " + text + " ist kein Prozessor des Katalogs (vardo-cli processors listet sie auf)");
}

namespace {

int runProcessors(const std::vector<std::string>& args) {
  const Command& self = findCommand("processors");
  if (!args.empty()) return usageError(self, "unexpected argument '" + args[0] + "'");
  // Stays empty in text mode, where the rows go to stdout instead.
  Json list = Json::array();
  if (!jsonOutput()) {
    // The column widths 5, 20, 10 and 6 are repeated in the row format below; change both
    // together.
    std::printf("%-5s %-20s %10s %6s %s\n", "code", say("name", "Name").c_str(), say("flash", "Flash").c_str(),
                say("page", "Seite").c_str(), say("ext.fuse", "Ext.Fuse").c_str());
  }
  for (const CoTypVar::ProzRow& row : CoTypVar::prozCatalogue()) {
    if (jsonOutput()) {
      list.push_back(Json{{"code", row.code},
                          {"name", row.name},
                          {"constant", row.constant},
                          {"flash_bytes", row.sizeInByte},
                          {"page_bytes", row.pageByte},
                          {"extended_fuse", row.exFuse}});
    } else {
      std::printf("%-5d %-20s %10d %6d %s\n", row.code, row.name, row.sizeInByte, row.pageByte,
                  row.exFuse ? say("yes", "ja").c_str() : say("no", "nein").c_str());
    }
  }
  report().fields["processors"] = list;
  return kExitOk;
}

}  // namespace

std::string processorContradiction(int32_t code, bool force) {
  // Read at the time of the call, so the image has to be loaded before the check means anything.
  const int32_t named = MemRout::PROZNUMMER;
  // With 20 in the image, code 25 is refused and code 20 passes; a value of zero or less counts as
  // no processor named.
  if (force || named <= 0 || code == named) return {};
  const std::string given = std::to_string(code) + " (" + CoTypVar::GETPROZNAME(code) + ")";
  const std::string block = std::to_string(named) + " (" + CoTypVar::GETPROZNAME(named) + ")";
  return say("--processor " + given + " contradicts the image's information block, which names " + block +
                 "; --force uses " + std::to_string(code) + " anyway",
             "--processor " + given + " widerspricht dem Info-Block des Images, der " + block +
                 " nennt; --force nimmt trotzdem " + std::to_string(code));
}

namespace {

const CommandRegistration processorsRegistration{
    Command{"processors", "", "list the processor catalogue: code, name, flash and page size in bytes, extended fuse",
            runProcessors}};

}  // namespace
}  // namespace vardo::cli
