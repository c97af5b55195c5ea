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
// Empties the Quick-Prog list: no names, format 2, processor 1, fuses 0.
void clearQuickList();

}  // namespace vardo::CoTypVar
