// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/IntelHex.h"

#include "buffer/MemRout.h"
#include "formats/HexField.h"
#include "formats/LineReader.h"
#include "formats/RWFiles.h"
#include "formats/Scramble.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

namespace vardo::RWFiles {
namespace {

using MemRout::CLEARMEM;

enum class IntelFault {
  ReadError,
  CounterByte,
  AddressWord,
  UnknownCode,
  DataByte,
  SegmentRecord,
  LinearRecord,
  ChecksumConvert,
  Checksum,
};

const char* faultText(IntelFault fault) {
  switch (fault) {
    case IntelFault::ReadError:
      return byLanguage("File read error in Line : ", "Lesefehler in Zeile : ");
    case IntelFault::CounterByte:
      return byLanguage("Counter-Byte wrong in Line : ",
                        "Intel-hex-file Zähler-Byte nicht korrekt in Zeile : ");
    case IntelFault::AddressWord:
      return byLanguage("Adress word wrong in Line : ",
                        "Intel-hex-file Address-Wort nicht korrekt in Zeile : ");
    case IntelFault::UnknownCode:
      return byLanguage("Unkown code number (only 00,01,02 and 03 allowed) in Line : ",
                        "Unbekannte Kode-Nummer (nur 00,01,02 und 03 sind erlaubt) in Zeile : ");
    case IntelFault::DataByte:
      return byLanguage("Error in data byte   -->  Line : ",
                        "Intel-hex-file Fehler in Daten-Byte in Zeile : ");
    case IntelFault::SegmentRecord:
      return byLanguage("Error in segment record   -->  Line : ",
                        "Intel-hex-file Segment-Record ist nicht korrekt in Zeile : ");
    case IntelFault::LinearRecord:
      return byLanguage("Linear adress record wrong  -->  Line : ",
                        "Intel-hex-file Linear Adressen-Record ist nicht korrekt in Zeile : ");
    case IntelFault::ChecksumConvert:
      return byLanguage("Convert error in checksum  -->  Line : ",
                        "Konvertierungsfehler : Fehler in Prüfsumme in Zeile : ");
    case IntelFault::Checksum:
      return byLanguage("Error in checksum  -->  Line : ", "Fehler bei Prüfsummenbildung in Zeile : ");
  }
  return "";
}

// The reader's state; all of it starts afresh with every read.
struct IntelReadState {
  int32_t LINE = 0;
  uint32_t WADR = 0;  // counts on past 0xFFFF inside a record
  int32_t SADR = 0;   // segment base, 20 bits
  int32_t LADR = 0;   // linear base
  uint8_t KB = 0;     // checksum accumulator
  bool CRLFFLG = false;
  bool CRYPTFLG = false;
  int32_t CC = 0;     // index into the key table
};

// The address of the next data byte: the linear base (a type 04 value of 0x8000 or more is an
// address above 2 GiB, never a negative one), the segment base and the record's address.
int64_t storeAddress(const IntelReadState& s) {
  return static_cast<int64_t>(static_cast<uint32_t>(s.LADR)) + s.SADR + s.WADR;
}

// A data record must lie inside the buffer as a whole: bytes that the buffer cannot keep are the
// address fault, never dropped silently.
bool fitsBuffer(const IntelReadState& s, uint32_t count) {
  return storeAddress(s) + count - 1 <= MemRout::MAXRAMMEM;
}

uint8_t bytesOf(uint32_t word) { return static_cast<uint8_t>((word >> 8) + word); }

// The data bytes of a type 00 record, from position 10 on. Decoded first and stored as one run;
// the bytes before a faulty one are stored all the same. False on a faulty byte.
bool readDataBytes(std::string_view line, uint32_t count, IntelReadState& s) {
  uint8_t data[255];
  uint32_t j = 0;
  for (; j < count; ++j) {
    std::optional<uint32_t> b = hexByteField(line, 2 * j + 10);
    if (!b) break;
    data[j] = static_cast<uint8_t>(*b);
    s.KB = static_cast<uint8_t>(s.KB + *b);
  }
  MemRout::WRITEBYTES(static_cast<int32_t>(storeAddress(s)), data, static_cast<int32_t>(j));
  s.WADR += j;
  return j == count;
}

// One record line. Returns the fault, if any; data bytes before a fault are already stored.
std::optional<IntelFault> readRecord(std::string_view line, IntelReadState& s) {
  if (line.empty() || line[0] != ':') return std::nullopt;  // no record
  if (lineTooLong(line)) return IntelFault::CounterByte;    // longer than any count allows
  std::optional<uint32_t> count = hexByteField(line, 2);
  if (!count) return IntelFault::CounterByte;
  if (*count == 0) return std::nullopt;  // skipped before address and type are looked at
  std::optional<uint32_t> address = hexFieldFast(line, 4, 4);
  if (!address) return IntelFault::AddressWord;
  s.WADR = *address;
  s.KB = static_cast<uint8_t>(*count + bytesOf(s.WADR));
  std::optional<uint32_t> type = hexByteField(line, 8);
  if (!type || *type >= 6) return IntelFault::UnknownCode;
  s.KB = static_cast<uint8_t>(s.KB + *type);
  uint32_t n = *count;
  switch (*type) {
    case 0:
      if (!fitsBuffer(s, n)) return IntelFault::AddressWord;
      if (!readDataBytes(line, n, s)) return IntelFault::DataByte;
      break;
    case 2: {
      std::optional<uint32_t> value = hexFieldFast(line, 10, 4);
      if (!value) return IntelFault::SegmentRecord;
      s.KB = static_cast<uint8_t>(s.KB + bytesOf(*value));
      s.SADR = static_cast<int32_t>((*value * 16) & 0xFFFFF);
      n = 2;
      break;
    }
    case 4: {
      std::optional<uint32_t> value = hexFieldFast(line, 10, 4);
      if (!value) return IntelFault::LinearRecord;
      s.KB = static_cast<uint8_t>(s.KB + bytesOf(*value));
      s.LADR = static_cast<int32_t>(*value << 16);
      n = 2;
      break;
    }
    case 3:
    case 5:
      return std::nullopt;  // start addresses: no checksum test
    default:
      break;  // type 01: nothing, but its checksum is tested
  }
  std::optional<uint32_t> checksum = hexByteField(line, 2 * n + 10);
  if (!checksum) return IntelFault::ChecksumConvert;
  s.KB = static_cast<uint8_t>(s.KB + *checksum);
  if (s.KB != 0) return IntelFault::Checksum;
  return std::nullopt;
}

std::string faultMessage(IntelFault fault, int32_t line) {
  CLEARMEM();
  return faultText(fault) + std::to_string(line);
}

}  // namespace

std::string LOADINTELHEX(const std::string& fileName) {
  std::FILE* file = openForReading(fileName);
  if (file == nullptr) return resetErrorMessage(fileName);
  LineReader reader(file);
  CLEARMEM();
  IntelReadState s;
  if (reader.crBeforeFirstLineFeed(s.CRLFFLG) == LineReader::Result::Error) {
    return faultMessage(IntelFault::ReadError, 1);
  }
  std::string line;
  for (;;) {
    LineReader::Result r = s.CRLFFLG ? reader.readLine(line) : reader.readVisibleLine(line);
    if (r == LineReader::Result::End) break;
    ++s.LINE;
    if (r == LineReader::Result::Error) return faultMessage(IntelFault::ReadError, s.LINE);
    if (s.LINE == 1 && line == SCRAMBLEMARKER) {
      s.CRYPTFLG = true;
      s.CC = scrambleStartIndex();
      continue;
    }
    if (s.CRYPTFLG && line.size() >= kShortestScrambledLine) descrambleLine(line, s.CC);
    if (std::optional<IntelFault> fault = readRecord(line, s)) return faultMessage(*fault, s.LINE);
  }
  return "";
}

}  // namespace vardo::RWFiles

namespace vardo::RWFiles {
namespace {

using MemRout::MEMSTARTADR;
using MemRout::MEMSTOPADR;

constexpr int kRecordBytes = 16;

// The extended segment address records of blocks 1 to 15, in the order the classic layout
// writes them: one after each data record that ends a 64 KiB block.
constexpr const char* kSegmentSequence[] = {
    ":020000021000EC", ":020000022000DC", ":020000023000CC", ":020000024000BC", ":020000025000AC",
    ":0200000260009C", ":0200000270008C", ":0200000280007C", ":0200000290006C", ":02000002A0005C",
    ":02000002B0004C", ":02000002C0003C", ":02000002D0002C", ":02000002E0001C", ":02000002F0000C",
};

// A data record line into `text` (room for 2 * kRecordBytes + 11); returns its length.
std::size_t buildDataRecord(char* text, int64_t address, int count) {
  uint8_t data[kRecordBytes];
  MemRout::READBYTES(static_cast<int32_t>(address), data, count);
  uint32_t low = static_cast<uint32_t>(address) & 0xFFFF;
  char* p = text;
  *p++ = ':';
  p = putHexByte(p, static_cast<uint32_t>(count));
  p = putHexByte(p, low >> 8);
  p = putHexByte(p, low & 0xFF);
  *p++ = '0';
  *p++ = '0';
  uint32_t sum = static_cast<uint32_t>(count) + (low >> 8) + (low & 0xFF);
  for (int i = 0; i < count; ++i) {
    p = putHexByte(p, data[i]);
    sum += data[i];
  }
  p = putHexByte(p, (0x100 - (sum & 0xFF)) & 0xFF);
  return static_cast<std::size_t>(p - text);
}

// Type 02 (segment, value = block * 0x1000) or type 04 (linear, value = block).
void buildAddressRecord(std::string& line, uint32_t type, uint32_t value) {
  line = ":020000";
  appendHexByte(line, type);
  appendHex(line, value, 4);
  uint32_t sum = 2 + type + (value >> 8) + (value & 0xFF);
  appendHexByte(line, (0x100 - (sum & 0xFF)) & 0xFF);
}

// Images that start at a multiple of 16 in the first 64 KiB and end below 1 MiB: records of 16
// bytes, and after every record that ends a 64 KiB block the next record of the fixed sequence.
bool fitsSegmentSequence() {
  return MEMSTARTADR >= 0 && MEMSTARTADR < 0x10000 && MEMSTARTADR % kRecordBytes == 0 &&
         MEMSTOPADR < 0x100000;
}

bool writeWithSegmentSequence(LineWriter& out) {
  char text[2 * kRecordBytes + 16];
  std::size_t segment = 0;
  for (int64_t address = MEMSTARTADR; address <= MEMSTOPADR;) {
    int count = static_cast<int>(std::min<int64_t>(kRecordBytes, MEMSTOPADR - address + 1));
    if (!out.writeLine({text, buildDataRecord(text, address, count)})) return false;
    address += count;
    if (((address - 1) & 0xFFFF) == 0xFFFF && segment < std::size(kSegmentSequence)) {
      if (!out.writeLine(kSegmentSequence[segment++])) return false;
    }
  }
  return true;
}

// Every other image: records never cross a 64 KiB block, and before the first record of a block
// (other than a leading block 0) the address record of that block. Below 1 MiB segment records
// serve; an image that reaches beyond needs linear address records throughout, because a reader
// adds the two bases.
bool writeByBlocks(LineWriter& out) {
  bool linear = MEMSTARTADR < 0 || MEMSTOPADR >= 0x100000;
  std::string line;
  char text[2 * kRecordBytes + 16];
  bool first = true;
  int64_t block = 0;
  for (int64_t address = MEMSTARTADR; address <= MEMSTOPADR;) {
    int64_t thisBlock = address >> 16;  // rounds down for the (odd) negative addresses too
    if ((first && thisBlock != 0) || (!first && thisBlock != block)) {
      uint32_t blockBits = static_cast<uint32_t>(thisBlock) & 0xFFFF;
      buildAddressRecord(line, linear ? 4 : 2, linear ? blockBits : (blockBits << 12) & 0xFFFF);
      if (!out.writeLine(line)) return false;
    }
    first = false;
    block = thisBlock;
    int64_t blockEnd = (thisBlock << 16) + 0xFFFF;
    int count = static_cast<int>(std::min<int64_t>({kRecordBytes, MEMSTOPADR - address + 1,
                                                    blockEnd - address + 1}));
    if (!out.writeLine({text, buildDataRecord(text, address, count)})) return false;
    address += count;
  }
  return true;
}

}  // namespace

std::string SAVEINTELHEX(const std::string& fileName) {
  if (MEMSTARTADR > MEMSTOPADR) return "No data in memory buffer";
  std::FILE* file = createForWriting(fileName);
  if (file == nullptr) return "Disk not ready";
  LineWriter out(file);
  bool ok = fitsSegmentSequence() ? writeWithSegmentSequence(out) : writeByBlocks(out);
  if (ok) out.writeLine(":00000001FF");
  // A failed write ends the save with a message; the old file stays as it was.
  if (!out.finish()) return writeErrorMessage();
  return "";
}

}  // namespace vardo::RWFiles
