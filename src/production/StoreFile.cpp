// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/StoreFile.h"

#include "production/Store.h"
#include "settings/KeyValueFile.h"
#include "settings/ProgramFolder.h"


namespace vardo::production {
// Reads the line settings into a LineStore, starting from the default pool; a repeated key takes
// the last value read.
std::optional<LineStore> readLineStore() {
  const auto pairs = CoTypVar::readKeyValueFile(programFile(kLineStoreFileName));
  if (!pairs) return std::nullopt;
  LineStore store;
  store.pool = kDefaultPool;
  bool named = false;
  for (const auto& [key, value] : *pairs) {
    if (key == "store") {
      store.conninfo = value;
    } else if (key == "pool" && !value.empty()) {
      store.pool = value;
    } else if (key == "record") {
      store.record = value;
    } else {
      // Unknown keys and an empty pool do not count as naming anything, while an empty "store" or
      // "record" does.
      continue;
    }
    named = true;
  }
  if (!named) return std::nullopt;
  return store;
}

}  // namespace vardo::production
