// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pieces of LOADDEFAULTDATA and SAVEDEFAULTDATA, for the tools that show or check a settings
// file without creating one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardo::CoTypVar {

// Step 1 of LOADDEFAULTDATA: every default of the settings (the Quick-Prog numbers are not touched).
void setDefaultData();
// The 97 values in the order of "DefaultW.dat", as they are written (without line ends).
std::vector<std::string> defaultDataLines();
// Reads the values of the file at `path` over the current ones, as LOADDEFAULTDATA does; false
// when the file cannot be opened.
bool readDefaultDataFile(const std::string& path);
// The value of the numeric setting `field` (e.g. BLSERNR) as the file at `path` holds it; false
// when the file or that line cannot be read or is no number.
bool readDefaultDataNumber(const std::string& path, const int32_t& field, int32_t& value);
// The line (1 .. 97) that holds the numeric setting `field`; 0 for no setting of the file.
int defaultDataLineNumber(const int32_t& field);
// Line `number` (1-based) of the file at `path` without its line end, as read (at most 1024
// bytes); nullopt when the file cannot be read or ends before that line.
std::optional<std::string> readDefaultDataLine(const std::string& path, int number);
// The file's bytes for the current values: the 97 lines, each ending in CR LF.
std::string defaultDataBytes();
// SAVEDEFAULTDATA without the lock on the file: writes the current values, tells the user when
// the file cannot be replaced (false; the old file stays).
bool writeDefaultDataFile();
// Empties the Quick-Prog list: no names, format 2, processor 1, fuses 0.
void clearQuickList();

}  // namespace vardo::CoTypVar
