// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "Report.h"

#include "buffer/MemRout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

#include <cctype>
#include <cstdio>

namespace vardo::cli {

// Turns command-line words into checked values and gives the commands their common messages and
// settings steps. Both parsers fill the caller's struct as they go, so after a failure it still
// holds what came before the bad argument. fail() and dryRunDone() write to stderr and to the
// report together, so --json keeps the same text. loadProgramSettings() and saveProgramSettings()
// share settingsLanguage: the load has to come first, or the save uses the initial DEUTSCH instead
// of the file's language.
bool parseFlags(const std::vector<std::string>& args, const std::set<std::string>& valueFlags,
                const std::set<std::string>& switchFlags, FlagArgs& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      out.positional.push_back(a);
      continue;
    }
    const size_t eq = a.find('=');
    // Without a '=' `eq` is npos, and substr() then yields the whole argument as the name.
    const std::string name = a.substr(0, eq);
    if (valueFlags.count(name)) {
      if (eq != std::string::npos) {
        out.values[name] = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is the value whatever it looks like: "--a --b" gives --a the value
        // "--b". The increment keeps it from being parsed again.
        out.values[name] = args[++i];
      } else {
        error = name + " needs a value";
        return false;
      }
    } else if (switchFlags.count(a)) {
      // Switches are matched by the whole argument, not by `name`, so "--x=1" for a switch "--x"
      // ends as an unexpected argument.
      out.switches.insert(a);
    } else {
      error = "unexpected argument '" + a + "'";
      return false;
    }
  }
  return true;
}

bool parseOptions(const std::vector<std::string>& args, const std::vector<std::string>& known, OptionArgs& out,
                  std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      out.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::string value;
    const auto eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (i + 1 < args.size()) {
      // The value is taken before the name is checked, so an unknown option at the very end is
      // reported as a missing value, not as unknown.
      value = args[++i];
    } else {
      error = "missing value for --" + name;
      return false;
    }
    bool isKnown = false;
    for (const auto& k : known) isKnown = isKnown || k == name;
    if (!isKnown) {
      error = "unknown option --" + name;
      return false;
    }
    // A repeated option overwrites its earlier value; the last one wins.
    out.flags[name] = value;
  }
  return true;
}

std::optional<std::string> flagValue(const std::map<std::string, std::string>& values, const std::string& name) {
  const auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

namespace {
// The language of the settings file read by loadProgramSettings(), written back unchanged.
int32_t settingsLanguage = CoVarStd::DEUTSCH;
}  // namespace

std::optional<int32_t> parseLanguage(const std::string& text) {
  if (text == "en") return CoVarStd::ENGLISH;
  if (text == "de") return CoVarStd::DEUTSCH;
  return std::nullopt;
}

bool applyLanguage(const OptionArgs& a) {
  if (auto it = a.flags.find("lang"); it != a.flags.end()) {
    const auto language = parseLanguage(it->second);
    // An invalid language returns before either language setting is touched.
    if (!language) return false;
    setCliLanguage(*language);
  }
  CoVarStd::LANGUAGE = cliLanguage();
  return true;
}

std::optional<int32_t> parseNumber(const std::string& text, int base, int32_t min, int32_t max) {
  if (text.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    // A sign, a blank or the 'x' of a "0x" prefix has no digit value and rejects the text. In base
    // 16 "1F" gives 1, then 1 * 16 + 15 = 31.
    const int d = std::isdigit(static_cast<unsigned char>(c))
                      ? c - '0'
                      : (base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                             ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                             : -1);
    if (d < 0) return std::nullopt;
    v = v * base + d;
    // Checking after each digit keeps `v` far from the 64-bit limit however long the text is. The
    // minimum has to wait for the last digit, since a prefix such as the 1 of 12 may lie below it.
    if (v > max) return std::nullopt;
  }
  if (v < min) return std::nullopt;
  return static_cast<int32_t>(v);
}

int fail(const std::string& text) {
  std::fprintf(stderr, "vardo-cli: %s\n", text.c_str());
  report().exitReason = text;
  addMessage("error", text);
  return kExitFailed;
}

bool takeDryRun(std::vector<std::string>& args) {
  bool found = false;
  for (auto it = args.begin(); it != args.end();) {
    if (*it == "--dry-run" || *it == "-n") {
      found = true;
      // erase() returns the element after the removed one, so `it` must not advance here too, or a
      // second flag directly behind would be missed.
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  report().fields["dry_run"] = found;
  return found;
}

int dryRunDone() {
  const std::string text = say("dry run: nothing was changed", "Probelauf: nichts wurde geaendert");
  std::fprintf(stderr, "vardo-cli: %s\n", text.c_str());
  addMessage("info", text);
  return kExitOk;
}

namespace {
// The length of the UTF-8 character at text[i] (2 to 4 bytes), 0 when none starts there.
size_t utf8Length(const std::string& text, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  // The lead byte gives the length: C2..DF two, E0..EF three, F0..F4 four. C0, C1 and F5 upwards
  // start no valid character.
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c <= 0xEF ? 3 : 0) : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  // This check comes before the bytes behind the lead are read, so a character cut off at the end
  // of the text yields 0.
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  // No overlong forms, no surrogates, nothing beyond U+10FFFF, no C1 controls.
  if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) > 0x9F) || (c == 0xF0 && b(i + 1) < 0x90) ||
      (c == 0xF4 && b(i + 1) > 0x8F) || (c == 0xC2 && b(i + 1) < 0xA0)) {
    return 0;
  }
  return n;
}
}  // namespace

std::string secondsText(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", double(ms) / 1000.0);
  return text;
}

std::string printableText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Doubling the backslash keeps a literal "\x41" in the text distinct from an escaped byte.
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
    } else if (const size_t n = c >= 0x80 ? utf8Length(text, i) : 0; n > 0) {
      out.append(text, i, n);
      i += n;
    } else {
      char hex[8];
      // Only this one byte is consumed, so a valid character right behind a bad byte is still
      // recognised.
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
      out += hex;
      ++i;
    }
  }
  return out;
}

const Command& findCommand(const char* name) {
  for (const auto& c : commandTable()) {
    if (c.name == name) return c;
  }
  // An unknown name falls back to the first table entry, so the table must not be empty.
  return commandTable().front();
}

void loadProgramSettings() {
  CoTypVar::LOADDEFAULTDATA();
  // The file's language has to be saved before the next line replaces it with the command line's.
  settingsLanguage = CoVarStd::LANGUAGE;
  CoVarStd::LANGUAGE = cliLanguage();
  CoTypVar::BAUD = 115200;
  MemRout::INITMEMROUT();
}

void saveProgramSettings() {
  // The file's language is in place only while the file is written; afterwards the messages go on
  // in the command line's language.
  CoVarStd::LANGUAGE = settingsLanguage;
  CoTypVar::SAVEDEFAULTDATA();
  CoVarStd::LANGUAGE = cliLanguage();
}

}  // namespace vardo::cli
