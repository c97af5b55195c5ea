// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/ProgChecksFile.h"

#include "settings/FileWrite.h"
#include "settings/KeyValueFile.h"
#include "settings/ProgramFolder.h"


namespace vardo::avr {

// Reads and writes one yes/no choice as a key=value line: a missing file or key counts as off,
// only a value starting with 1 turns it on, and the text written holds that key alone.
bool readCheckAllPages() {
  const auto pairs = CoTypVar::readKeyValueFile(programFile(kProgChecksFileName));
  bool on = false;
  if (pairs) {
    for (const auto& [key, value] : *pairs) {
      if (key == "all-pages") on = !value.empty() && value.front() == '1';
    }
  }
  return on;
}

bool writeCheckAllPages(bool on) {
  return CoTypVar::replaceFile(programFile(kProgChecksFileName), std::string("all-pages=") + (on ? "1" : "0") + "\n");
}

}  // namespace vardo::avr
