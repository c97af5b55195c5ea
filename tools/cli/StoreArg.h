// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --store CONNINFO (or VARDO_STORE), --pool NAME and --record FILE: where the serial numbers and
// the production record of a command live, and a board's start against that store, waiting for
// a store that does not answer as a board loop waits for a programmer.
#include "production/Store.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vardo::cli {

struct StoreChoice {
  std::string conninfo;  // "" : the program folder
  std::string pool = production::kDefaultPool;
  std::string record;    // the --record file, "" for none
  std::unique_ptr<production::Store> store;
};

// Takes --store, --pool and --record from parsed flag values and opens the store (nothing is
// contacted yet). False with `error` for a bad --pool.
bool takeStoreOptions(const std::map<std::string, std::string>& values, StoreChoice& choice, std::string& error);

// Starts a board: its number and its started entry, before any device command. A store that
// does not answer is waited for (told once, an event "store_lost", then "store_back") up to
// `waitMs`; a signal ends the wait. Empty on success with `number` set for an image with a
// serial-number area (and that number outstanding for the programming run), else why not.
std::string beginBoard(production::Store& store, const production::BoardStart& start, std::optional<int32_t>& number,
                       int64_t waitMs);

}  // namespace vardo::cli
