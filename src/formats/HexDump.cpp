// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/HexDump.h"

#include "buffer/MemRout.h"
#include "formats/HexField.h"
#include "formats/LineReader.h"
#include "formats/RWFiles.h"

#include <cstdio>

namespace vardo::RWFiles {
namespace {

constexpr int64_t kBytesPerLine = 16;

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Character `i` (from 1) of the line with one blank added in front and one behind.
char paddedAt(const std::string& s, int32_t i) {
  if (i <= 1 || i >= static_cast<int32_t>(s.size()) + 2) return ' ';
  return s[static_cast<std::size_t>(i - 2)];
}

std::string dataNotCorrect() { return byLanguage("Hex-dump data not correct", "Hex-dump Daten nicht korrekt"); }

// One line of a hex dump into the buffer from `adr` on. False when the line is faulty.
bool loadDumpLine(const std::string& line, uint32_t& adr) {
  if (line.empty() || !(line[0] == ' ' || isHexDigit(line[0]))) return true;  // header, comment
  if (lineTooLong(line)) return false;
  TokenPos pos;
  int32_t data = 0;
  bool isLong = false;
  bool error = false;
  LOADFIRSTDATA(pos, data, isLong, error, line);
  if (isLong) {
    adr = error ? 0 : static_cast<uint32_t>(data);
    LOADNEXTDATA(pos, data, isLong, error, line);
  }
  if (error || isLong || data > 255) return false;
  do {
    // A byte that the buffer cannot keep makes the line faulty instead of being dropped silently.
    if (adr > static_cast<uint32_t>(MemRout::MAXRAMMEM)) return false;
    MemRout::WRITEBYTE(static_cast<int32_t>(adr), data);
    ++adr;
    LOADNEXTDATA(pos, data, isLong, error, line);
  } while (!error && !isLong);
  return true;
}

}  // namespace

void LOADFIRSTDATA(TokenPos& pos, int32_t& DATA, bool& LONG, bool& ERROR, const std::string& S) {
  pos.P1 = 1;
  pos.P2 = 1;
  LOADNEXTDATA(pos, DATA, LONG, ERROR, S);
}

void LOADNEXTDATA(TokenPos& pos, int32_t& DATA, bool& LONG, bool& ERROR, const std::string& S) {
  ERROR = false;
  LONG = false;
  const int32_t len = static_cast<int32_t>(S.size()) + 2;
  pos.P1 = pos.P2;
  while (pos.P1 <= len && paddedAt(S, pos.P1) == ' ') ++pos.P1;
  if (pos.P1 > len) {
    ERROR = true;
    return;
  }
  pos.P2 = pos.P1 + 1;
  while (pos.P2 <= len && paddedAt(S, pos.P2) != ' ') ++pos.P2;
  // P1 >= 2 here: the added front blank is never part of a token.
  const std::string_view token(S.data() + (pos.P1 - 2), static_cast<std::size_t>(pos.P2 - pos.P1));
  LONG = token.size() > 2;
  const auto value = parseHex(token);
  ERROR = !value;
  // Eight-digit values keep the two's-complement meaning of a 32-bit signed number.
  if (value) DATA = static_cast<int32_t>(*value);
}

std::string LOADHEXDUMP(const std::string& fileName) {
  std::FILE* file = openForReading(fileName);
  if (!file) return resetErrorMessage(fileName);
  LineReader reader(file);
  MemRout::CLEARMEM();
  uint32_t adr = 0;
  std::string line;
  while (true) {
    const LineReader::Result st = reader.readLine(line);
    if (st == LineReader::Result::End) break;
    if (st == LineReader::Result::Error) {
      MemRout::CLEARMEM();
      return "File read error";
    }
    if (!loadDumpLine(line, adr)) {
      MemRout::CLEARMEM();
      return dataNotCorrect();
    }
  }
  return {};
}

std::string SAVEHEXDUMP(const std::string& fileName) {
  if (MemRout::MEMSTARTADR > MemRout::MEMSTOPADR) {
    return byLanguage("No data in memory buffer", "Keine Daten im Speicher vorhanden");
  }
  // Six address digits: an image beyond them would come back at wrapped addresses.
  if (std::string refused = addressRangeRefusal(MemRout::MAXRAMMEM); !refused.empty()) return refused;
  std::FILE* file = createForWriting(fileName);
  if (!file) return "Disk not ready";
  LineWriter writer(file);
  const int64_t stop = MemRout::MEMSTOPADR;
  std::string line;
  for (int64_t adr = MemRout::MEMSTARTADR; adr <= stop; adr += kBytesPerLine) {
    line.clear();
    appendHex(line, static_cast<uint32_t>(adr), 6);
    line += "    ";
    for (int64_t a = adr; a < adr + kBytesPerLine && a <= stop; ++a) {
      appendHex(line, static_cast<uint32_t>(MemRout::READBYTE(static_cast<int32_t>(a))), 2);
      line += ' ';
    }
    // A failed write ends the save; the old file stays as it was.
    if (!writer.writeLine(line)) return writeErrorMessage();
  }
  if (!writer.finish()) return writeErrorMessage();
  return {};
}

}  // namespace vardo::RWFiles
