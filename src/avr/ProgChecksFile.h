// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programming dialog's choices that the settings file does not hold: "ProgChecks.txt" in the
// program folder, one "key=value" a line ('#' starts a comment). all-pages=1: the verify after
// programming also reads the pages left out after the chip erase. The settings file keeps its
// 97 lines.
#include <string>

namespace vardo::avr {

inline constexpr const char* kProgChecksFileName = "ProgChecks.txt";

// The all-pages choice of the program folder; false without the file.
bool readCheckAllPages();
// Writes the file; false when it cannot be written (the choice then holds for this session).
bool writeCheckAllPages(bool on);

}  // namespace vardo::avr
