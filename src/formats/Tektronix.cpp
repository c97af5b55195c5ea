#include "formats/Tektronix.h"

namespace vardo::RWFiles {

std::string LOADTEKTRONICS(const std::string& fileName) { return "File : " + fileName + " reset error"; }
std::string SAVETEKTRONICS(const std::string& fileName) { return " Disk not ready"; }
std::string LOADTEKTRONICSEXT(const std::string& fileName) { return "File : " + fileName + " reset error"; }
std::string SAVEEXTTEKTRONICS(const std::string& fileName) { return "Disk not ready"; }

}  // namespace vardo::RWFiles
