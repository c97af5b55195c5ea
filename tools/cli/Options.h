// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Argument parsing and the small pieces every vardo-cli command shares.
#include "Command.h"
#include "Language.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vardo::cli {

// "--name VALUE" or "--name=VALUE" for the names of `valueFlags`, switches of `switchFlags` (both
// spelled with their "--"); arguments not starting with "--" are positional.
struct FlagArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
};

// False with `error` set ("--x needs a value", "unexpected argument '--x'").
bool parseFlags(const std::vector<std::string>& args, const std::set<std::string>& valueFlags,
                const std::set<std::string>& switchFlags, FlagArgs& out, std::string& error);

// Options that all take a value ("--name VALUE" or "--name=VALUE"), named without "--" in
// `known`; a lone "--" and anything not starting with "--" is positional.
struct OptionArgs {
  std::map<std::string, std::string> flags;
  std::vector<std::string> positional;
};

// False with `error` set ("missing value for --x", "unknown option --x").
bool parseOptions(const std::vector<std::string>& args, const std::vector<std::string>& known, OptionArgs& out,
                  std::string& error);

// The value of flag `name` (as spelled in `values`), if given.
std::optional<std::string> flagValue(const std::map<std::string, std::string>& values, const std::string& name);

// "de" -> DEUTSCH, "en" -> ENGLISH; nullopt for anything else.
std::optional<int32_t> parseLanguage(const std::string& text);

// Sets the core's message language (LANGUAGE) to the command line's; a --lang still present in
// `a` must be de or en (false otherwise).
bool applyLanguage(const OptionArgs& a);

// The number `text` in base 10 or 16 when it lies in min..max; nullopt for anything else.
std::optional<int32_t> parseNumber(const std::string& text, int base, int32_t min, int32_t max);

// Prints "vardo-cli: <text>" on stderr (and keeps it as the exit reason of --json); returns
// kExitFailed.
int fail(const std::string& text);

// Takes --dry-run and -n out of `args`; true when one was there. A dry run checks the
// programmer and prints the plan, and changes nothing: neither the device nor the settings.
bool takeDryRun(std::vector<std::string>& args);
// The closing line of a dry run on stderr (and the report's "dry_run"); returns kExitOk.
int dryRunDone();

// `text` with every byte that is not printable escaped as \xNN (and a backslash as \\): control
// bytes, DEL and bytes that are no part of a UTF-8 character. For texts an image carries.
std::string printableText(const std::string& text);

// A duration as the result lines show it: "12.3 s".
std::string secondsText(int64_t ms);

// The registered command of that name.
const Command& findCommand(const char* name);

// The state a programmer command starts from, as the program's start makes it: the settings file
// of the program folder, the link speed forced to 115200, an empty image buffer. The messages
// stay in the command line's language.
void loadProgramSettings();
// Writes the settings file as the program does at exit, with the language the file had: a
// vardo-cli run never changes the desktop program's language.
void saveProgramSettings();

}  // namespace vardo::cli
