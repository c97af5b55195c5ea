// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreArg.h"

#include "CancelSignal.h"
#include "Events.h"
#include "Options.h"
#include "Report.h"

#include "settings/SerialNumbers.h"
#include "ui/Clock.h"

#include <cstdio>

namespace vardo::cli {

// Reads the store flags into a StoreChoice, opens the store from it last, and starts a board
// against an opened store. beginBoard repeats the same start once a second while the store reports
// itself unreachable; any other answer, success or refusal, ends the loop at once.
bool takeStoreOptions(const std::map<std::string, std::string>& values, StoreChoice& choice, std::string& error) {
  const auto value = [&](const char* name) -> std::optional<std::string> {
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  choice.conninfo = production::storeFromEnvironment(value("--store"));
  if (const auto pool = value("--pool")) {
    if (pool->empty() || pool->size() > 63 || pool->find_first_of(" \t\r\n") != std::string::npos) {
      error = "--pool takes a NAME of 1..63 characters without blanks";
      return false;
    }
    choice.pool = *pool;
  }
  choice.record = value("--record").value_or("");
  choice.store = production::openStore(choice.conninfo, choice.pool, choice.record);
  return true;
}

std::string beginBoard(production::Store& store, const production::BoardStart& start, std::optional<int32_t>& number,
                       int64_t waitMs) {
  const int64_t since = clock().nowMs();
  bool told = false;
  for (;;) {
    // Fresh in each round, so an earlier outage cannot mark a later answer as unreachable.
    bool unreachable = false;
    const std::string refusal = store.begin(start, number, unreachable);
    if (!unreachable) {
      if (told) {
        const std::string text = say("the store answers again: ", "der Speicher antwortet wieder: ") + store.name();
        std::fprintf(stderr, "vardo-cli: %s\n", text.c_str());
        addMessage("info", text);
        emitEvent("store_back");
      }
      // A number that is already the reserved one is not taken a second time.
      if (refusal.empty() && number && CoTypVar::reservedSerialNumber() != number) {
        CoTypVar::takeSerialNumber(*number);
      }
      return refusal;
    }
    if (!told) {
      const std::string text = refusal + say("; waiting for the store ...", "; warte auf den Speicher ...");
      std::fprintf(stderr, "vardo-cli: %s\n", text.c_str());
      addMessage("info", text);
      emitEvent("store_lost", Json{{"reason", refusal}});
      told = true;
    }
    // Checked after the attempt, so even waitMs 0 tries once. With waitMs 2500 and instant
    // failures the attempts fall at about 0, 1, 2 and 3 s, and the last refusal is returned.
    if (clock().nowMs() - since >= waitMs || loopStopRequested() || cancelledBySignal()) return refusal;
    clock().sleepMs(1000);
  }
}

}  // namespace vardo::cli
