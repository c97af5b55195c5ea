// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/ProductionChoices.h"

#include "settings/FileWrite.h"
#include "settings/KeyValueFile.h"
#include "settings/ProgramFolder.h"


namespace vardo::production {
namespace {

// A value goes on one line: line breaks would start another key.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

// "COM3:7" gives port "COM3" and station 7. Without digits alone after the last colon, the whole
// text is the port and no station is set. "COM3:0", "COM3:100" and ":7" give nothing.
std::optional<BayChoice> parseBayChoice(const std::string& text) {
  BayChoice bay;
  bay.port = text;
  // The last colon is taken, so a port may hold colons itself: "a:b:12" is port "a:b", station 12.
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos && colon + 1 < text.size() &&
      text.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    // Checked before stoi(), so a long run of digits cannot overflow it; "007" is refused too.
    if (digits.size() > 2) return std::nullopt;
    const int32_t station = std::stoi(digits);
    if (station < 1 || station > 99) return std::nullopt;
    bay.port = text.substr(0, colon);
    bay.station = station;
  }
  if (bay.port.empty()) return std::nullopt;
  return bay;
}

// Each port line adds a bay in the order read, while another known key seen again replaces its
// earlier value. Unknown keys are skipped.
std::optional<ProductionChoices> readProductionChoices() {
  const auto pairs = CoTypVar::readKeyValueFile(programFile(kProductionFileName));
  if (!pairs) return std::nullopt;
  ProductionChoices c;
  for (const auto& [key, value] : *pairs) {
    if (key == "image") {
      c.image = value;
    } else if (key == "expect_sha256") {
      c.expectSha256 = value;
    } else if (key == "port") {
      // A port that does not parse is left out; the other choices are still read.
      if (auto bay = parseBayChoice(value)) c.bays.push_back(*bay);
    } else if (key == "store") {
      c.conninfo = value;
    } else if (key == "pool") {
      c.pool = value;
    } else if (key == "record") {
      c.record = value;
    } else if (key == "operator") {
      c.operatorName = value;
    }
  }
  return c;
}

// The text is built from `c` alone, so other keys in the old file are not carried over. The key
// names must match those readProductionChoices() compares.
bool writeProductionChoices(const ProductionChoices& c) {
  std::string text = "# The production window's choices, kept for its next start\n";
  auto add = [&text](const char* key, const std::string& value) { text += std::string(key) + "=" + oneLine(value) + "\n"; };
  add("image", c.image);
  add("expect_sha256", c.expectSha256);
  for (const BayChoice& bay : c.bays) add("port", bay.port + (bay.station ? ":" + std::to_string(*bay.station) : ""));
  add("store", c.conninfo);
  add("pool", c.pool);
  add("record", c.record);
  add("operator", c.operatorName);
  return CoTypVar::replaceFile(programFile(kProductionFileName), text);
}

}  // namespace vardo::production
