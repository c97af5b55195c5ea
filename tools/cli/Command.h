// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command table of vardo-cli. Each file of this folder registers its commands with a static
// CommandRegistration; main() dispatches by the first argument.
#include <functional>
#include <string>
#include <vector>

namespace vardo::cli {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  std::string name;
  std::string usage;    // one line: arguments and flags
  std::string summary;  // one line: what it does
  std::function<int(const std::vector<std::string>& args)> run;  // args after the command name
  // The command's options, one "  --flag VALUE   what it does" line each, for COMMAND --help;
  // empty when the usage line says it all.
  std::string options = {};
};

std::vector<Command>& commandTable();

struct CommandRegistration {
  explicit CommandRegistration(Command c) { commandTable().push_back(std::move(c)); }
};

// Prints "vardo-cli: <text>" and the command's usage on stderr; returns kExitUsage.
int usageError(const Command& command, const std::string& text);

// The command's own help: usage, what it does, its options and the options every command takes.
std::string commandHelp(const Command& command);

}  // namespace vardo::cli
