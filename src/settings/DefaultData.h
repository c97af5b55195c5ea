// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pieces of LOADDEFAULTDATA and SAVEDEFAULTDATA, for the tools that show or check a settings
// file without creating one.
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
// SAVEDEFAULTDATA without the lock on the file: writes the current values, tells the user when
// the file cannot be replaced (false; the old file stays).
bool writeDefaultDataFile();
// Empties the Quick-Prog list: no names, format 2, processor 1, fuses 0.
void clearQuickList();

}  // namespace vardo::CoTypVar
