// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductionRecord.h"

#include "Options.h"

#include "settings/FileWrite.h"

#include <cstring>
#include <ctime>

namespace vardo::cli {

std::string utcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the caller's struct, where gmtime would return a buffer shared by the whole
  // process.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool recordUsable(const std::string& path, std::string& error) {
  if (CoTypVar::canAppendToFile(path)) return true;
  error = say("the record " + path + " cannot be written (not a writable file in a writable folder)",
              "das Protokoll " + path + " kann nicht geschrieben werden (keine beschreibbare Datei in einem "
              "beschreibbaren Ordner)");
  return false;
}

bool appendRecord(const std::string& path, const Json& entry, std::string& error) {
  // Indent -1 keeps the entry on one line, and the replace handler turns invalid UTF-8 into the
  // replacement character where dump would otherwise throw.
  const std::string line = entry.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  int failure = 0;
  if (CoTypVar::appendToFile(path, line, true, &failure)) return true;
  // The message ends with the entry itself, without its newline, so the result of the board can
  // still be added by hand.
  error = say("this line could not be added to the record " + path + " (" + std::strerror(failure) + "): ",
              "diese Zeile konnte nicht an das Protokoll " + path + " angehaengt werden (" +
                  std::strerror(failure) + "): ") +
          line.substr(0, line.size() - 1);
  return false;
}

}  // namespace vardo::cli
