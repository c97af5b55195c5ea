#include "link/PortMap.h"

#include "settings/ProgramFolder.h"

#include <fstream>

namespace vardo {

namespace {
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The port number of "COM1" ... "COM10", else 0.
int comNumber(const std::string& name) {
  for (int n = 1; n <= 10; ++n)
    if (name == "COM" + std::to_string(n)) return n;
  return 0;
}

std::string mappedPath(const std::string& portName) {
  std::ifstream in(programFile("ComPortsW.TXT"), std::ios::binary);
  std::string line;
  std::string path;
  while (std::getline(in, line)) {
    line = trimmed(line);
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const std::string value = trimmed(line.substr(eq + 1));
    if (trimmed(line.substr(0, eq)) == portName && comNumber(portName) != 0 && !value.empty() &&
        value[0] == '/')
      path = value;
  }
  return path;
}
}  // namespace

std::string resolvePortName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  const int n = comNumber(name);
  if (n == 0) return {};
  const std::string mapped = mappedPath(name);
  return mapped.empty() ? "/dev/ttyS" + std::to_string(n - 1) : mapped;
}

}  // namespace vardo
