#include "formats/IntelHex.h"

namespace vardo::RWFiles {

std::string LOADINTELHEX(const std::string& fileName) { return "File : " + fileName + " reset error"; }
std::string SAVEINTELHEX(const std::string& fileName) { return "Disk not ready"; }

}  // namespace vardo::RWFiles
