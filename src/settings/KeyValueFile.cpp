// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/KeyValueFile.h"

#include "settings/FileWrite.h"

#include <fstream>

namespace vardo::CoTypVar {
namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  // Text of blanks alone ends here; substr() would throw if it were given npos as its start.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> readKeyValueFile(const std::string& path) {
  if (!isReadableFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string line;
  while (std::getline(in, line)) {
    // The binary stream keeps the '\r' of a CR LF line; trimming removes it here.
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' splits: "a = b=c" gives "a" and "b=c". Repeated keys all stay in the
    // list, in file order.
    pairs.emplace_back(trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
  }
  return pairs;
}

}  // namespace vardo::CoTypVar
