#include "formats/Motorola.h"

namespace vardo::RWFiles {

std::string LOADMOTOROLA(const std::string& fileName) { return "File : " + fileName + " reset error"; }
std::string SAVEMOTOROLA(const std::string& fileName, int32_t SX) { return "Disk not ready"; }

}  // namespace vardo::RWFiles
