#pragma once
// The folder of the program file: settings, journals, the association file, DMX images and the
// port map live there.
#include <string>

namespace vardo {

// The folder of the running executable, with a trailing '/'; or the folder a test set.
std::string programFolder();
// programFolder() + name
std::string programFile(const std::string& name);
// Points programFolder() elsewhere (tests, vardo-cli options); an empty path goes back to the
// executable's folder. A trailing '/' is added when missing.
void setProgramFolder(const std::string& folder);

}  // namespace vardo
