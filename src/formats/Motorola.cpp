// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Motorola.h"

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

enum class MotorolaFault { Count, Address, AddressTooBig, DataByte, Checksum };

const char* faultText(MotorolaFault fault) {
  switch (fault) {
    case MotorolaFault::Count:
      return byLanguage("Motorola count byte not correct", "Motorola Zählerbyte nicht korrekt");
    case MotorolaFault::Address:
      return byLanguage("Motorola-hex-file address word not correct",
                        "Motorola-hex-file Adress-Wort nicht korrekt");
    case MotorolaFault::AddressTooBig:
      // The limit is the top of the buffer; the 512000 of the text is not.
      return byLanguage("Motorola-hex-file address to big (max 512000) !!!",
                        "Motorola-hex-file Adresse zu groß (max 512000) !!!");
    case MotorolaFault::DataByte:
      return byLanguage("Motorola-hex-file data byte not correct",
                        "Motorola-hex-file Daten-Byte nicht korrekt");
    case MotorolaFault::Checksum:
      return byLanguage("Motorola-hex-file check sum not correct",
                        "Motorola-hex-file Fehler in Prüfsumme ");
  }
  return "";
}

uint32_t sumOfBytes(uint32_t value) {
  return (value & 0xFF) + ((value >> 8) & 0xFF) + ((value >> 16) & 0xFF) + (value >> 24);
}

// One line. Lines other than S1, S2 and S3 records, and records without a data byte, are skipped.
std::optional<MotorolaFault> readRecord(std::string_view line) {
  if (line.size() < 2 || line[0] != 'S' || line[1] < '1' || line[1] > '3') return std::nullopt;
  if (lineTooLong(line)) return MotorolaFault::Count;  // longer than any count allows
  const uint32_t AB = static_cast<uint32_t>(line[1] - '0') + 1;  // address width in bytes
  std::optional<uint32_t> count = hexByteField(line, 3);
  if (!count) return MotorolaFault::Count;
  if (*count <= AB + 1) return std::nullopt;
  std::optional<uint32_t> address = hexFieldFast(line, 5, 2 * AB);
  if (!address) return MotorolaFault::Address;
  const uint32_t n = *count - AB - 1;
  // Every byte of the record must fit into the buffer, not only the first.
  if (int64_t{*address} + n - 1 > MemRout::MAXRAMMEM) return MotorolaFault::AddressTooBig;
  uint32_t sum = sumOfBytes(*address) + *count;
  // Decoded first and stored as one run: the bytes before a faulty one are stored all the same.
  uint8_t data[255];
  uint32_t i = 0;
  for (; i < n; ++i) {
    std::optional<uint32_t> b = hexByteField(line, 2 * (AB + i) + 5);
    if (!b) break;
    data[i] = static_cast<uint8_t>(*b);
    sum += *b;
  }
  if (i > 0) MemRout::WRITEBYTES(static_cast<int32_t>(*address), data, static_cast<int32_t>(i));
  if (i < n) return MotorolaFault::DataByte;
  std::optional<uint32_t> checksum = hexByteField(line, 2 * *count + 3);
  if (!checksum || ((sum + *checksum) & 0xFF) != 0xFF) return MotorolaFault::Checksum;
  return std::nullopt;
}

}  // namespace

std::string LOADMOTOROLA(const std::string& fileName) {
  return readRecordLines(fileName, [](std::string_view line) {
    const std::optional<MotorolaFault> fault = readRecord(line);
    return fault ? faultText(*fault) : std::string();
  });
}

std::string SAVEMOTOROLA(const std::string& fileName, int32_t SX) {
  if (MEMSTARTADR > MEMSTOPADR) {
    return byLanguage("No data in memory buffer", "Keine Daten im Speicher vorhanden");
  }
  // Only the dispatcher calls this, with 1, 2 or 3; any other kind has no record layout.
  if (SX < 1 || SX > 3) return byLanguage("Unknown format", "Unbekanntes Format");
  // S1 records hold 16-bit addresses; S2 24 bits, and S3 records stop at the buffer's end as well.
  if (std::string refused = addressRangeRefusal(SX == 1 ? 0xFFFF : MemRout::MAXRAMMEM); !refused.empty()) {
    return refused;
  }
  std::FILE* file = createForWriting(fileName);
  if (file == nullptr) return "Disk not ready";
  LineWriter out(file);
  bool ok = out.writeLine("S001FE");
  // Address digits: the low 16 bits (S1), 24 bits (S2), or "00" and 24 bits (S3).
  const uint32_t addressMask = SX == 1 ? 0xFFFF : 0xFFFFFF;
  const int addressBytes = SX + 1;
  char text[2 * 32 + 16];
  for (int64_t address = MEMSTARTADR; ok && address <= MEMSTOPADR;) {
    int n = static_cast<int>(std::min<int64_t>(32, MEMSTOPADR - address + 1));
    uint32_t count = static_cast<uint32_t>(n + SX + 2);
    uint32_t written = static_cast<uint32_t>(address) & addressMask;
    char* p = text;
    *p++ = 'S';
    *p++ = static_cast<char>('0' + SX);
    p = putHexByte(p, count);
    for (int i = addressBytes - 1; i >= 0; --i) p = putHexByte(p, (written >> (8 * i)) & 0xFF);
    uint32_t sum = count + sumOfBytes(written);
    uint8_t data[32];
    MemRout::READBYTES(static_cast<int32_t>(address), data, n);
    for (int i = 0; i < n; ++i) {
      p = putHexByte(p, data[i]);
      sum += data[i];
    }
    p = putHexByte(p, 255 - (sum & 0xFF));
    ok = out.writeLine({text, static_cast<std::size_t>(p - text)});
    address += n;
  }
  if (ok) out.writeLine("S9030000FC");
  if (!out.finish()) return writeErrorMessage();
  return "";
}

}  // namespace vardo::RWFiles
