// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/ProgChecksFile.h"

#include "settings/FileWrite.h"
#include "settings/ProgramFolder.h"

#include <fstream>

namespace vardo::avr {

bool readCheckAllPages() {
  const std::string path = programFile(kProgChecksFileName);
  if (!CoTypVar::isReadableFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  bool on = false;
  std::string line;
  while (std::getline(in, line)) {
    line.erase(0, line.find_first_not_of(" \t"));
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || line.substr(0, line.find_last_not_of(" \t", eq - 1) + 1) != "all-pages") continue;
    const size_t v = line.find_first_not_of(" \t", eq + 1);
    on = v != std::string::npos && line[v] == '1';
  }
  return on;
}

bool writeCheckAllPages(bool on) {
  return CoTypVar::replaceFile(programFile(kProgChecksFileName), std::string("all-pages=") + (on ? "1" : "0") + "\n");
}

}  // namespace vardo::avr
