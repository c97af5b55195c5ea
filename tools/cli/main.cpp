// vardo-cli: the core of vardo from a shell. It never prompts; the exit code says how it went.
#include "Command.h"
#include "settings/ProgramFolder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vardo::cli {

std::vector<Command>& commandTable() {
  static std::vector<Command> table;
  return table;
}

int usageError(const Command& command, const std::string& text) {
  std::fprintf(stderr, "vardo-cli: %s\nusage: vardo-cli %s %s\n", text.c_str(), command.name.c_str(),
               command.usage.c_str());
  return kExitUsage;
}

}  // namespace vardo::cli

namespace {

void printHelp(std::FILE* out) {
  auto table = vardo::cli::commandTable();
  std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fprintf(out, "usage: vardo-cli COMMAND [ARGS]\n\nCommands:\n");
  for (const auto& c : table) {
    std::fprintf(out, "  %s %s\n      %s\n", c.name.c_str(), c.usage.c_str(), c.summary.c_str());
  }
  std::fprintf(out, "\nExit codes: 0 success, 1 the operation failed (message on stderr), 2 usage error.\n\n%s",
               vardo::programFolderHelp().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vardo::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    printHelp(stderr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    printHelp(stdout);
    return kExitOk;
  }
  for (const auto& c : commandTable()) {
    if (c.name == args[0]) {
      return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
    }
  }
  std::fprintf(stderr, "vardo-cli: unknown command '%s' (see vardo-cli --help)\n", args[0].c_str());
  return kExitUsage;
}
