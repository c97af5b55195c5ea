// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's line settings: "LineStore.txt" in the program folder, one "key=value" a
// line ('#' starts a comment): store=CONNINFO (a libpq connection string or URI; without it the
// program folder keeps the numbers), pool=NAME, record=FILE (the production record the program
// folder's store writes). Without the file the programming dialog works as on a single PC. The
// settings file keeps its format; this file is the only place of these choices.
#include <optional>
#include <string>

namespace vardo::production {

inline constexpr const char* kLineStoreFileName = "LineStore.txt";

struct LineStore {
  std::string conninfo, pool, record;
};

// The line settings of the program folder; nullopt when it has no such file (or it names
// nothing). Lines that are not "key=value" with a known key are skipped.
std::optional<LineStore> readLineStore();

}  // namespace vardo::production
