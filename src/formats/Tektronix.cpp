// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Tektronix.h"

#include "buffer/MemRout.h"
#include "formats/HexField.h"
#include "formats/LineReader.h"
#include "formats/RWFiles.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vardo::RWFiles {
namespace {

using MemRout::MEMSTARTADR;
using MemRout::MEMSTOPADR;

// Loads and saves the memory buffer as Tektronix hex text, in a standard form ('/' records) and an
// extended form ('%' records). A load hands lines to one of two record readers, which check the
// fields, put the bytes into the buffer through MemRout and return a fault or nothing; readTekFile
// turns a fault into its message. A save first asks refusal(), then lets writeRecords cut the
// range MEMSTARTADR to MEMSTOPADR into pieces that one of two builders formats. Field positions
// given to the hex helpers count from 1, so position 1 is the '/' or '%'.
enum class TekFault { Count, Address, AddressChecksum, DataByte, Checksum, ExtChecksum };

const char* faultText(TekFault fault) {
  switch (fault) {
    case TekFault::Count:
      return byLanguage("Tektronics-hex-file count byte not correct",
                        "Tektronics-hex-file Zähler-Byte nicht korrekt");
    case TekFault::Address:
      return byLanguage("Tektronics-hex-file address word not correct",
                        "Tektronics-hex-file Adress-Wort nicht korrekt");
    case TekFault::AddressChecksum:
      return byLanguage("Tektronics-hex-file address check sum not correct",
                        "Tektronics-hex-file Adressen-Prüfsumme nicht korrekt");
    case TekFault::DataByte:
      return byLanguage("Tektronics-hex-file data byte not correct",
                        "Tektronics-hex-file Fehler in Daten-Byte");
    case TekFault::Checksum:
      return byLanguage("Tektronics-hex-file check sum not correct",
                        "Tektronics-hex-file Prüfsumme nicht korrekt");
    case TekFault::ExtChecksum:
      return byLanguage("Tektronics-hex-file Check sum not correct",
                        "Tektronics-hex-file Prüfsumme nicht korrekt ");
  }
  // A new enumerator needs a case above: the empty text would count as no fault in readTekFile.
  return "";
}

// Sum of the `digits` lowest hexadecimal digits of `value`.
uint32_t nibbleSum(uint32_t value, int digits) {
  uint32_t sum = 0;
  // Works from the lowest digit up: 0x12AB with four digits gives 11 + 10 + 2 + 1 = 24.
  for (int i = 0; i < digits; ++i, value >>= 4) sum += value & 0xF;
  return sum;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<TekFault> readStandardRecord(std::string_view line) {
  if (line.empty() || line[0] != '/') return std::nullopt;
  if (lineTooLong(line)) return TekFault::Count;  // longer than any count allows
  std::optional<uint32_t> count = hexByteField(line, 6);
  if (!count) return TekFault::Count;
  if (*count == 0) return std::nullopt;  // the end record
  std::optional<uint32_t> address = hexFieldFast(line, 2, 4);
  if (!address) return TekFault::Address;
  std::optional<uint32_t> headerSum = hexByteField(line, 8);
  // The header sum adds the digits of address and count: address 0100 with count 20 gives 1 + 2 =
  // 03, hence a record starting /01002003.
  if (!headerSum || *headerSum != ((nibbleSum(*address, 4) + nibbleSum(*count, 2)) & 0xFF)) {
    return TekFault::AddressChecksum;
  }
  uint32_t dataSum = 0;
  uint8_t data[255];
  uint32_t j = 0;
  // Data starts at position 10, two digits per byte; j ends as the number of readable bytes, which
  // is less than the count when one is bad.
  for (; j < *count; ++j) {
    std::optional<uint32_t> b = hexByteField(line, 2 * j + 10);
    if (!b) break;
    data[j] = static_cast<uint8_t>(*b);
    dataSum += nibbleSum(*b, 2);
  }
  // Stored as one run; the bytes before a faulty one are stored all the same.
  MemRout::WRITEBYTES(static_cast<int32_t>(*address), data, static_cast<int32_t>(j));
  if (j < *count) return TekFault::DataByte;
  // The checksum follows the data, at position 74 for 32 bytes. It is compared after the store, so
  // a Checksum fault leaves the record's bytes in the buffer.
  std::optional<uint32_t> checksum = hexByteField(line, 2 * *count + 10);
  if (!checksum || *checksum != (dataSum & 0xFF)) return TekFault::Checksum;
  return std::nullopt;
}

// The whole address field is read, up to 8 digits: a longer address keeps its high digits.
constexpr uint32_t kMaxAddressDigits = 8;

std::optional<TekFault> readExtendedRecord(std::string_view line) {
  // The size test must come first, because line[3] is read next. Lines of a type other than 6 are
  // passed over without a fault.
  if (line.size() < 4 || line[0] != '%' || line[3] != '6') return std::nullopt;
  if (lineTooLong(line)) return TekFault::Count;  // longer than any length allows
  std::optional<uint32_t> length = hexByteField(line, 2);
  if (!length) return TekFault::Count;
  if (*length == 0) return std::nullopt;
  std::optional<uint32_t> N = hexFieldFast(line, 7, 1);
  if (!N || *N == 0 || *N > kMaxAddressDigits) return TekFault::Address;
  std::optional<uint32_t> address = hexFieldFast(line, 8, *N);
  if (!address) return TekFault::Address;
  // The length counts the characters after '%': 2 length, 1 type, 2 checksum, 1 address size, N
  // address and two per byte. Length 4E (78) with N = 8 gives (78 - 8 - 6) / 2 = 32 bytes. A
  // length too short for the header gives zero or less, and the loop below then reads nothing.
  int64_t byteCount = (static_cast<int64_t>(*length) - *N - 6) / 2;  // rounded toward zero
  std::optional<uint32_t> expected = hexByteField(line, 5);
  uint32_t sum = 0;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (i == 4 || i == 5) continue;  // positions 5 and 6: the checksum itself
    // Sums the whole line after '%'; a character that is no hex digit adds 0 instead of -1.
    sum += static_cast<uint32_t>(std::max(0, digitValue(line[i])));
  }
  if (!expected || digitValue(line.back()) < 0 || *expected != (sum & 0xFF)) return TekFault::ExtChecksum;
  // Bytes that the buffer cannot keep are the address fault, never dropped silently.
  if (byteCount > 0 && int64_t{*address} + byteCount - 1 > MemRout::MAXRAMMEM) return TekFault::Address;
  uint8_t data[128];  // the length field allows at most 124 bytes
  int64_t i = 0;
  for (; i < byteCount; ++i) {
    std::optional<uint32_t> b = hexByteField(line, static_cast<std::size_t>(2 * i + *N + 8));
    if (!b) break;
    data[i] = static_cast<uint8_t>(*b);
  }
  MemRout::WRITEBYTES(static_cast<int32_t>(*address), data, static_cast<int32_t>(i));
  if (i < byteCount) return TekFault::DataByte;
  return std::nullopt;
}

using RecordReader = std::optional<TekFault> (*)(std::string_view line);

std::string readTekFile(const std::string& fileName, RecordReader readRecord) {
  return readRecordLines(fileName, [readRecord](std::string_view line) {
    const std::optional<TekFault> fault = readRecord(line);
    return fault ? faultText(*fault) : std::string();
  });
}

// Messages every writer checks first; empty when the image can be written.
std::string refusal() {
  if (MEMSTARTADR > MEMSTOPADR) {
    return byLanguage("No data in memory buffer", "Keine Daten im Speicher vorhanden");
  }
  return addressRangeRefusal(0xFFFF);
}

constexpr int kRecordBytes = 32;

using RecordBuilder = void (*)(std::string& line, int64_t address, int count);

// Records of up to 32 bytes over the whole image range. False once a write failed.
bool writeRecords(LineWriter& out, RecordBuilder build) {
  std::string line;
  // Pieces start at MEMSTARTADR without alignment: 0x10 to 0x35 is 38 bytes, giving a record of 32
  // at 0x10 and one of 6 at 0x30.
  for (int64_t address = MEMSTARTADR; address <= MEMSTOPADR;) {
    int n = static_cast<int>(std::min<int64_t>(kRecordBytes, MEMSTOPADR - address + 1));
    build(line, address, n);
    if (!out.writeLine(line)) return false;
    address += n;
  }
  return true;
}

void buildStandardRecord(std::string& line, int64_t address, int count) {
  uint32_t a = static_cast<uint32_t>(address) & 0xFFFF;
  line.assign(1, '/');
  appendHex(line, a, 4);
  appendHexByte(line, static_cast<uint32_t>(count));
  appendHexByte(line, (nibbleSum(a, 4) + nibbleSum(static_cast<uint32_t>(count), 2)) & 0xFF);
  uint32_t dataSum = 0;
  uint8_t data[kRecordBytes];
  MemRout::READBYTES(static_cast<int32_t>(address), data, count);
  for (int i = 0; i < count; ++i) {
    appendHexByte(line, data[i]);
    dataSum += nibbleSum(data[i], 2);
  }
  appendHexByte(line, dataSum & 0xFF);
}

void buildExtendedRecord(std::string& line, int64_t address, int count) {
  uint32_t a = static_cast<uint32_t>(address) & 0xFFFFFF;
  // 14 = 6 fixed characters after '%' plus 8 address digits; 32 bytes give 78, written as 4E.
  uint32_t length = 2 * static_cast<uint32_t>(count) + 14;
  std::string data;
  // The added 6 and 8 are the type digit and the address size digit, which the reader's sum
  // includes too; the leading zeros of the address add nothing.
  uint32_t sum = nibbleSum(a, 6) + nibbleSum(length, 2) + 6 + 8;
  uint8_t bytes[kRecordBytes];
  MemRout::READBYTES(static_cast<int32_t>(address), bytes, count);
  for (int i = 0; i < count; ++i) {
    appendHexByte(data, bytes[i]);
    sum += nibbleSum(bytes[i], 2);
  }
  // The line is put together last since the checksum stands ahead of the data it covers.
  line.assign(1, '%');
  appendHexByte(line, length);
  line += '6';
  appendHexByte(line, sum & 0xFF);
  // Address size 8, then two zeros that fill the six digits of a up to eight.
  line += "800";
  appendHex(line, a, 6);
  line += data;
}

}  // namespace

std::string LOADTEKTRONICS(const std::string& fileName) { return readTekFile(fileName, readStandardRecord); }

std::string LOADTEKTRONICSEXT(const std::string& fileName) {
  return readTekFile(fileName, readExtendedRecord);
}

std::string SAVETEKTRONICS(const std::string& fileName) {
  if (std::string refused = refusal(); !refused.empty()) return refused;
  std::FILE* file = createForWriting(fileName);
  if (file == nullptr) return " Disk not ready";
  LineWriter out(file);
  // The end record has a count of 0 and goes out only when all data records were written.
  if (writeRecords(out, buildStandardRecord)) out.writeLine("/00000000");
  if (!out.finish()) return writeErrorMessage();
  return "";
}

std::string SAVEEXTTEKTRONICS(const std::string& fileName) {
  if (std::string refused = refusal(); !refused.empty()) return refused;
  std::FILE* file = createForWriting(fileName);
  if (file == nullptr) return "Disk not ready";
  LineWriter out(file);
  writeRecords(out, buildExtendedRecord);  // no end record
  if (!out.finish()) return writeErrorMessage();
  return "";
}

}  // namespace vardo::RWFiles
