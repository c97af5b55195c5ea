// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the gang tests share: the image of a board with a serial-number area, and counting the
// events of a bay in the gang's event lines.
#include "CliProcess.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vardo::test {

// 300 pattern bytes, an information block naming ATMEGA 8 and the serial-number marker at 200.
inline std::string serialImage() {
  std::string s = imageWithBlock(300, 64, 7, 9, 20, "BOARD");
  s.replace(200, 4, "\xA5\x55\xAA\x01");
  return s;
}

// The events of `kind` of bay `bay` (0: the gang's own), with `key` equal to `value` when given.
inline size_t countOf(const std::vector<nlohmann::json>& events, int bay, const std::string& kind,
                      const std::string& key = "", const std::string& value = "") {
  size_t n = 0;
  for (const nlohmann::json& e : events) {
    if (e.value("bay", 0) == bay && e.value("event", "") == kind && (key.empty() || e.value(key, "") == value)) ++n;
  }
  return n;
}

}  // namespace vardo::test
