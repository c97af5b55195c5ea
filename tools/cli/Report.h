// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command reports, for --json: one JSON object on stdout instead of the text lines. The
// commands fill it as they go (fields such as "processor" or "slots"); fail(), usageError() and
// the console Ui add the messages; main() adds the result and prints it.
#include <nlohmann/json.hpp>

#include <string>

namespace vardo::cli {

using Json = nlohmann::ordered_json;

struct Report {
  Json fields = Json::object();
  Json messages = Json::array();
  std::string exitReason;  // the text that ended a failed command
  // The closing object on one line, as the JSON lines before it (gang's event stream), so that a
  // reader that takes one object per line reads it too.
  bool oneLine = false;
};

Report& report();

// --json was given: stdout carries only the JSON object (progress and messages stay on stderr).
bool jsonOutput();
void setJsonOutput(bool on);

// Adds a message of `kind` ("error", "warning", "info", "question", "message", "plan", "result").
void addMessage(const std::string& kind, const std::string& text);

// The finished object: command, result, exit code and reason, messages, then the fields.
Json finishedReport(const std::string& command, int exitCode);

}  // namespace vardo::cli
