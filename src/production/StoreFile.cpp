// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/StoreFile.h"

#include "production/Store.h"
#include "settings/FileWrite.h"
#include "settings/ProgramFolder.h"

#include <fstream>

namespace vardo::production {
namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<LineStore> readLineStore() {
  const std::string path = programFile(kLineStoreFileName);
  if (!CoTypVar::isReadableFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  LineStore store;
  store.pool = kDefaultPool;
  bool named = false;
  std::string line;
  while (std::getline(in, line)) {
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
    if (key == "store") {
      store.conninfo = value;
    } else if (key == "pool" && !value.empty()) {
      store.pool = value;
    } else if (key == "record") {
      store.record = value;
    } else {
      continue;
    }
    named = true;
  }
  if (!named) return std::nullopt;
  return store;
}

}  // namespace vardo::production
