// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli: the core of vardo from a shell. It never prompts; the exit code says how it went.
#include "CancelSignal.h"
#include "Command.h"
#include "ConsoleUi.h"
#include "Options.h"
#include "Report.h"
#include "UsageTexts.h"

#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace vardo::cli {

// Holds the command table and the program's entry point, which picks a command by name, runs it
// and turns its result into output and an exit code. The table is a function-local static, built
// on first use, so registrations from other source files can fill it during static initialization
// in whatever order they run. main takes shared options before the command, then those after it,
// calls run, and prints the JSON report if asked. Once a command has matched, each path ends in
// checkOutput, which can still turn a success into a failure.
std::vector<Command>& commandTable() {
  static std::vector<Command> table;
  return table;
}

// Only reports the error and returns the code; the caller has to return it in turn. The text also
// goes into the report, so JSON output carries the reason.
int usageError(const Command& command, const std::string& english) {
  const std::string text = usageText(english);
  report().exitReason = text;
  addMessage("error", text);
  std::fprintf(stderr, "vardo-cli: %s\n%s vardo-cli %s %s\n", text.c_str(), say("usage:", "Aufruf:").c_str(),
               command.name.c_str(), command.usage.c_str());
  return kExitUsage;
}

std::string commandHelp(const Command& command) {
  std::string text = "usage: vardo-cli " + command.name + (command.usage.empty() ? "" : " " + command.usage) +
                     "\n\n" + command.summary + "\n\nOptions:\n" + command.options +
                     "  --lang de|en        language of the messages (default en)\n"
                     "  --json              one JSON object on stdout instead of the text lines\n"
                     "  -h, --help          this help\n"
                     "\nExit codes: 0 success, 1 the operation failed, 2 usage error, 130 cancelled.\n";
  return text;
}

}  // namespace vardo::cli

namespace {

void printHelp(std::FILE* out) {
  // A copy, so sorting for display leaves the registered table in its own order.
  auto table = vardo::cli::commandTable();
  std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fprintf(out, "usage: vardo-cli COMMAND [ARGS]\n\nCommands:\n");
  for (const auto& c : table) {
    std::fprintf(out, "  %s %s\n      %s\n", c.name.c_str(), c.usage.c_str(), c.summary.c_str());
  }
  std::fprintf(out,
               "\nEvery command takes --lang de|en (messages; default en) and --json (one JSON object on "
               "stdout),\nafter the command or before it (vardo-cli --lang de info ...). vardo-cli COMMAND --help "
               "shows\nthe command's options; vardo-cli --version its version. A FILE of - is standard input or "
               "output.\nExit codes: 0 success, 1 the operation failed (message on stderr), 2 usage error, 130 "
               "cancelled by Ctrl-C or SIGTERM.\n\n%s",
               vardo::programFolderHelp().c_str());
}

// Takes the options every command shares out of `args`: --lang de|en and --json. False with
// `error` set for a --lang without de or en.
bool takeCommonOptions(std::vector<std::string>& args, std::string& error) {
  using namespace vardo::cli;
  // Collects what is not a shared option, in order. args is replaced only on success; after an
  // error it is unchanged, though options read before the bad one have already taken effect.
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      setJsonOutput(true);
      continue;
    }
    std::string value;
    if (a == "--lang") {
      if (i + 1 >= args.size()) {
        error = "--lang takes de or en";
        return false;
      }
      // Steps over the value too, so it does not land in rest as an argument of the command.
      value = args[++i];
    } else if (a.rfind("--lang=", 0) == 0) {
      // "--lang=" has 7 characters, so "--lang=de" gives "de".
      value = a.substr(7);
    } else {
      rest.push_back(a);
      continue;
    }
    const auto language = parseLanguage(value);
    if (!language) {
      error = "--lang takes de or en";
      return false;
    }
    setCliLanguage(*language);
  }
  args = std::move(rest);
  return true;
}

// A closed or full stdout/stderr never ends a run half way (no SIGPIPE; the loops look at the
// streams at their safe points); the command only fails at the end, with exit code 1.
int checkOutput(int exitCode) {
  // Flushing brings out errors of data still in the buffer; ferror remembers those of earlier
  // writes.
  const bool outOk = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const bool errOk = std::fflush(stderr) == 0 && !std::ferror(stderr);
  if (outOk && errOk) return exitCode;
  std::fprintf(stderr, "vardo-cli: cannot write the %s\n", outOk ? "messages" : "output");
  // A code that already tells of a failure is kept, so a cancelled run stays 130.
  return exitCode == vardo::cli::kExitOk ? vardo::cli::kExitFailed : exitCode;
}

// True when `args` asks for the command's help: -h or --help anywhere before a lone "--".
bool asksForHelp(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    // Whatever follows "--" is an argument, so a file named --help can still be given.
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  using namespace vardo::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  // The options every command shares may come before the command too.
  std::vector<std::string> leading;
  size_t at = 0;
  while (at < args.size() && (args[at] == "--json" || args[at] == "--lang" || args[at].rfind("--lang=", 0) == 0)) {
    leading.push_back(args[at]);
    // Takes the value along with --lang: "--lang de info x" leaves at = 2 and args = {info, x}. A
    // --lang at the very end goes in alone, and takeCommonOptions then reports it.
    if (args[at++] == "--lang" && at < args.size()) leading.push_back(args[at++]);
  }
  std::string leadingError;
  // An error here is held back until the command is known, so that usageError can show that
  // command's usage line.
  const bool leadingOk = takeCommonOptions(leading, leadingError);
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(at));
  if (args.empty()) {
    if (!leadingOk) std::fprintf(stderr, "vardo-cli: %s\n", leadingError.c_str());
    printHelp(stderr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
    printHelp(stdout);
    return checkOutput(kExitOk);
  }
  if (args[0] == "--version") {
    std::printf("vardo-cli %s\n", VARDO_VERSION);
    return checkOutput(kExitOk);
  }
  // args[1] exists, because "help" alone has returned above. "help store" becomes {store, --help}
  // and takes the normal path.
  if (args[0] == "help") args = {args[1], "--help"};
  installSignalHandlers();
  messageSink() = [](const char* kind, const std::string& text) { addMessage(kind, text); };
  for (const auto& c : commandTable()) {
    if (c.name != args[0]) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (asksForHelp(rest)) {
      std::fputs(commandHelp(c).c_str(), stdout);
      return checkOutput(kExitOk);
    }
    std::string error = leadingError;
    int exitCode;
    // A bad leading option ends it before the later ones are read. Otherwise those after the
    // command are applied second and win: "--lang de info --lang en" runs in English.
    if (!leadingOk || !takeCommonOptions(rest, error)) {
      exitCode = usageError(c, error);
    } else {
      setCliLanguage(cliLanguage());  // the warnings of the program folder too
      vardo::CoVarStd::LANGUAGE = cliLanguage();
      exitCode = c.run(rest);
      // Only a failed run becomes 130; a command that finished with success despite the signal
      // keeps 0.
      if (exitCode != kExitOk && cancelledBySignal()) {
        std::fprintf(stderr, "vardo-cli: %s\n", say("cancelled", "abgebrochen").c_str());
        exitCode = kExitCancelled;
      }
    }
    if (jsonOutput()) {
      std::fflush(stdout);
      const int indent = report().oneLine ? -1 : 2;
      // An indent of -1 puts the object on one line. The replace handler substitutes invalid
      // UTF-8, such as bytes from a file name, where dump would otherwise throw.
      std::printf("%s\n", finishedReport(c.name, exitCode).dump(indent, ' ', false, Json::error_handler_t::replace).c_str());
    }
    return checkOutput(exitCode);
  }
  std::fprintf(stderr, "vardo-cli: %s\n",
               say("unknown command '" + args[0] + "' (see vardo-cli --help)",
                   "unbekannter Befehl '" + args[0] + "' (siehe vardo-cli --help)")
                   .c_str());
  return kExitUsage;
}
