// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include "Command.h"

namespace vardo::cli {

namespace {
bool jsonMode = false;
}  // namespace

Report& report() {
  // Constructed at the first call, so callers share one object whatever the order in which static
  // objects are initialised.
  static Report r;
  return r;
}

bool jsonOutput() { return jsonMode; }
void setJsonOutput(bool on) { jsonMode = on; }

void addMessage(const std::string& kind, const std::string& text) {
  report().messages.push_back(Json{{"kind", kind}, {"text", text}});
}

Json finishedReport(const std::string& command, int exitCode) {
  const Report& r = report();
  Json j;
  j["command"] = command;
  j["result"] = exitCode == kExitOk ? "ok" : exitCode == kExitUsage ? "usage-error" : "failed";
  j["exit_code"] = exitCode;
  // Success reports an empty reason even if one was recorded on the way.
  j["exit_reason"] = exitCode == kExitOk ? std::string() : r.exitReason;
  j["messages"] = r.messages;
  // Copied last, so a field named like a key above, such as "messages", replaces it.
  for (const auto& [key, value] : r.fields.items()) j[key] = value;
  return j;
}

}  // namespace vardo::cli
