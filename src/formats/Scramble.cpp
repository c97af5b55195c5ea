// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Scramble.h"

#include "common/Choices.h"
#include "formats/LineReader.h"
#include "formats/RWFiles.h"

#include <cstdio>

namespace vardo::RWFiles {
namespace {

ScrambleKeyTable buildKeyTable() {
  static_assert(choices::kScrambleKeyCount == 4096, "the key table has 4096 entries");
  std::array<int64_t, 4096> raw{};
  raw[0] = choices::kScrambleSeed;
  for (int64_t i = 1; i < 4096; ++i) {
    raw[i] = (raw[i - 1] * choices::kScrambleMultiplier + i + choices::kScrambleIncrement) %
             choices::kScrambleModulus;
  }
  ScrambleKeyTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(raw[i] & 0x3F);
  return table;
}

void advance(int32_t& CC) { CC = (CC + 1) % 4096; }

}  // namespace

const ScrambleKeyTable& scrambleKeyTable() {
  static const ScrambleKeyTable table = buildKeyTable();
  return table;
}

int32_t scrambleStartIndex() { return choices::kScrambleStartIndex; }

void descrambleLine(std::string& line, int32_t& CC) {
  const ScrambleKeyTable& CA = scrambleKeyTable();
  for (char& c : line) {
    c = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(c) - CA[CC]));
    advance(CC);
  }
}

void scrambleLine(std::string& line, int32_t& CC) {
  const ScrambleKeyTable& CA = scrambleKeyTable();
  for (char& c : line) {
    c = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(c) + CA[CC]));
    advance(CC);
  }
}

namespace {

// Writes the scrambled lines; empty result = success.
std::string writeScrambled(LineReader& reader, bool crlf, std::FILE* out, const std::string& inputName,
                           const std::string& outputName) {
  std::string line = std::string(SCRAMBLEMARKER) + "\r\n";
  bool writeOk = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  int32_t CC = scrambleStartIndex();
  for (long lineNo = 1; writeOk; ++lineNo) {
    LineReader::Result r = crlf ? reader.readLine(line) : reader.readVisibleLine(line);
    // An input without lines (a pipe that was read up already) would give a marker line alone.
    if (r == LineReader::Result::End && lineNo == 1) return noDataMessage();
    if (r == LineReader::Result::End) break;
    if (r == LineReader::Result::Error) return "read error in " + inputName + " line " + std::to_string(lineNo);
    if (lineNo == 1 && line == SCRAMBLEMARKER) return inputName + " is scrambled already";
    if (line.size() >= kShortestScrambledLine) {
      int32_t keyIndex = CC;
      scrambleLine(line, CC);
      // The scrambled file is read whole line by whole line: a character that became a line end
      // would split the line.
      if (line.find_first_of("\r\n") != std::string::npos) {
        return inputName + " line " + std::to_string(lineNo) +
               ": a character of this line cannot be scrambled (key index " + std::to_string(keyIndex) + ")";
      }
    }
    line += "\r\n";
    writeOk = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  }
  return writeOk ? "" : "write error in " + outputName;
}

}  // namespace

std::string scrambleIntelHexFile(const std::string& inputName, const std::string& outputName) {
  std::FILE* in = openForReading(inputName);
  if (in == nullptr) return "cannot open " + inputName;
  LineReader reader(in);
  // Read the input exactly as the Intel HEX reader would, so that both files give the same lines.
  bool crlf = false;
  if (reader.crBeforeFirstLineFeed(crlf) == LineReader::Result::Error) return "read error in " + inputName;
  std::FILE* out = createForWriting(outputName);
  if (out == nullptr) return "cannot create " + outputName;
  // No half-scrambled file is left behind: a file in the output's place stays as it was.
  std::string message = writeScrambled(reader, crlf, out, inputName, outputName);
  if (!message.empty()) {
    discardWriting(out);
  } else if (!finishWriting(out)) {
    message = "write error in " + outputName;
  }
  return message;
}

}  // namespace vardo::RWFiles
