// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/PortMap.h"

#include "settings/FileWrite.h"
#include "settings/ProgramFolder.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

namespace vardo {

namespace {
std::function<void(const std::string&)> warningReceiver;
// Holds the trimmed line without its number, so a bad line that moves within the file is not
// reported again.
std::set<std::string> reportedLines;

// Once a first character to keep is found, the search for the last one must succeed too, so the
// length cannot wrap around.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The port number of "COM1" ... "COM10" in any letter case, else 0.
int comNumber(const std::string& name) {
  // Four characters allow COM1 to COM9, five only COM10. COM0, COM01 and COM11 all give 0, which
  // callers take as not a COM port.
  if (name.size() != 4 && name.size() != 5) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  if (name.size() == 5) return name[3] == '1' && name[4] == '0' ? 10 : 0;
  return name[3] >= '1' && name[3] <= '9' ? name[3] - '0' : 0;
}

void reportOnce(int lineNumber, const std::string& line) {
  if (!reportedLines.insert(line).second) return;
  const std::string text =
      "ComPortsW.TXT line " + std::to_string(lineNumber) + " not used (expected COMn=/dev/...): " + line;
  if (warningReceiver) {
    warningReceiver(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

// Reads the whole file even after a match: a later line may replace the path, and unusable lines
// for other ports are reported as well.
std::string mappedPath(int port) {
  const std::string file = programFile("ComPortsW.TXT");
  // Only a plain file is read: a pipe of that name would block every port open.
  if (!CoTypVar::isReadableFile(file)) return {};
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::string path;
  for (int number = 1; std::getline(in, line); ++number) {
    // A byte-order mark can only stand at the start of the file. Left in place, it would make the
    // first key unreadable to comNumber.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    // The comment is cut before anything else is looked at, so a device path cannot contain '#'.
    // "com3 = /dev/ttyUSB0 # left" leaves port 3 and /dev/ttyUSB0.
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = trimmed(line);
    if (line.empty()) continue;
    const auto eq = line.find('=');
    const int n = eq == std::string::npos ? 0 : comNumber(trimmed(line.substr(0, eq)));
    const std::string value = eq == std::string::npos ? std::string() : trimmed(line.substr(eq + 1));
    if (n == 0 || value.empty() || value[0] != '/') {
      reportOnce(number, line);
      continue;
    }
    if (n == port) path = value;
  }
  return path;
}
}  // namespace

std::string resolvePortName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  const int n = comNumber(name);
  if (n == 0) return {};
  const std::string mapped = mappedPath(n);
  // COM ports count from 1 and ttyS devices from 0: COM1 becomes /dev/ttyS0 and COM10 becomes
  // /dev/ttyS9.
  return mapped.empty() ? "/dev/ttyS" + std::to_string(n - 1) : mapped;
}

void resetPortMapReports() { reportedLines.clear(); }

void setPortMapWarning(std::function<void(const std::string&)> receiver) {
  warningReceiver = std::move(receiver);
}

}  // namespace vardo
