// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the production window was last started with, kept for the next start in
// "Production.txt" in the program folder (the settings file keeps its format), one "key=value"
// a line ('#' starts a comment): image=FILE, expect_sha256=HEX, port=PORT[:STATION] (one line
// per bay, in order), store=CONNINFO, pool=NAME, record=FILE, operator=NAME. Written whole
// beside the old file and renamed over it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardo::production {

inline constexpr const char* kProductionFileName = "Production.txt";

struct BayChoice {
  std::string port;
  std::optional<int32_t> station;
};

struct ProductionChoices {
  std::string image, expectSha256;
  std::vector<BayChoice> bays;
  std::string conninfo, pool, record, operatorName;
};

// The choices of the program folder's file; nullopt without the file. Unknown keys and
// unusable lines are skipped.
std::optional<ProductionChoices> readProductionChoices();
// Writes them; false when the file could not be written.
bool writeProductionChoices(const ProductionChoices& choices);

// "PORT" or "PORT:STATION" (a station 1..99 after the last ':' when all of it is digits).
std::optional<BayChoice> parseBayChoice(const std::string& text);

}  // namespace vardo::production
