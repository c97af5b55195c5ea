// SPDX-License-Identifier: GPL-3.0-or-later
// Image files at the edges of the 16 MiB buffer and of each format's address width: a byte that
// the buffer cannot keep ends the read with the reader's address fault (nothing is dropped
// silently), long records load whole, writers never wrap an address, and a binary file fills the
// whole buffer. Where srec_cat writes the same layout, its files must load the same way.
#include "buffer/MemRout.h"
#include "formats/BinFile.h"
#include "formats/HexDump.h"
#include "formats/HexField.h"
#include "formats/IntelHex.h"
#include "formats/LineReader.h"
#include "formats/Motorola.h"
#include "formats/RWFiles.h"
#include "formats/Tektronix.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include "ImageBufferTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vardo::RWFiles {
namespace {

using MemRout::MEMSTARTADR;
using MemRout::MEMSTOPADR;
using MemRout::READBYTE;
using MemRout::WRITEBYTE;

using Reader = std::string (*)(const std::string&);

// Uniform record builders, so that the table can say "a record of n bytes at address a".
std::string hex(uint64_t value, int digits) {
  std::string out;
  appendHex(out, static_cast<uint32_t>(value), digits);
  return out;
}

std::string dataDigits(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) appendHexByte(out, static_cast<uint32_t>(i + 1));
  return out;
}

// Intel data record of n bytes (1, 2, 3, ...) at the 16-bit address.
std::string intel(uint32_t address, int n) {
  uint32_t sum = static_cast<uint32_t>(n) + (address >> 8) + (address & 0xFF);
  for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(i + 1);
  return ":" + hex(static_cast<uint32_t>(n), 2) + hex(address, 4) + "00" + dataDigits(n) + hex((0x100 - (sum & 0xFF)) & 0xFF, 2);
}
std::string intelLinear(uint32_t value) {
  uint32_t sum = 2 + 4 + (value >> 8) + (value & 0xFF);
  return ":02000004" + hex(value, 4) + hex((0x100 - (sum & 0xFF)) & 0xFF, 2);
}

// Motorola record of kind 1, 2 or 3 with n data bytes.
std::string srec(int kind, uint64_t address, int n) {
  const int ab = kind + 1;
  uint32_t count = static_cast<uint32_t>(n + ab + 1);
  uint32_t sum = count;
  for (int i = 0; i < ab; ++i) sum += static_cast<uint32_t>(address >> (8 * i)) & 0xFF;
  for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(i + 1);
  return "S" + std::to_string(kind) + hex(count, 2) + hex(address, 2 * ab) + dataDigits(n) + hex(255 - (sum & 0xFF), 2);
}

uint32_t nibbles(const std::string& digits) {
  uint32_t sum = 0;
  for (char c : digits) sum += static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  return sum;
}

// Standard Tektronix record of n bytes.
std::string tek(uint32_t address, int n) {
  std::string a = hex(address, 4) + hex(static_cast<uint32_t>(n), 2);
  std::string d = dataDigits(n);
  return "/" + a + hex(nibbles(a) & 0xFF, 2) + d + hex(nibbles(d) & 0xFF, 2);
}

// Extended Tektronix data record with an address field of `digits` characters (0 allowed).
std::string tekExt(const std::string& addressField, int n) {
  std::string rest = std::to_string(addressField.size()) + addressField + dataDigits(n);
  std::string length = hex(static_cast<uint32_t>(rest.size() + 5), 2);
  return "%" + length + "6" + hex((nibbles(length) + 6 + nibbles(rest)) & 0xFF, 2) + rest;
}

std::string padded(std::string line, std::size_t size, char fill) {
  line.resize(size, fill);
  return line;
}

// A hex-dump line "address  n bytes".
std::string dump(const std::string& address, int n) {
  std::string out = address;
  for (int i = 0; i < n; ++i) out += " " + hex(static_cast<uint32_t>((i + 1) & 0xFF), 2);
  return out;
}

struct EdgeCase {
  const char* name;
  Reader reader;
  std::string content;
  std::string message;  // empty: the load succeeds
  std::vector<std::pair<int32_t, int>> stored;
  int32_t start = 0;
  int32_t stop = 0;
};

// A file the reader refuses with `message`.
EdgeCase refused(const char* name, Reader reader, std::string content, std::string message) {
  return EdgeCase{name, reader, std::move(content), std::move(message), {}, 0, 0};
}

class EdgeFiles : public ImageBufferTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeFiles, LoadOrRefuse) {
  const EdgeCase& c = GetParam();
  dir.write("edge", c.content);
  EXPECT_EQ(c.reader(dir.file("edge")), c.message);
  if (!c.message.empty()) {
    EXPECT_TRUE(bufferEmpty());
    return;
  }
  EXPECT_EQ(MEMSTARTADR, c.start);
  EXPECT_EQ(MEMSTOPADR, c.stop);
  for (auto [adr, b] : c.stored) EXPECT_EQ(READBYTE(adr), b) << std::hex << adr;
}

const std::string kIntelAddress = "Adress word wrong in Line : ";
const std::string kIntelCount = "Counter-Byte wrong in Line : ";
const std::string kMotAddress = "Motorola-hex-file address to big (max 512000) !!!";
const std::string kMotCount = "Motorola count byte not correct";
const std::string kTekAddress = "Tektronics-hex-file address word not correct";
const std::string kTekCount = "Tektronics-hex-file count byte not correct";
const std::string kDumpFault = "Hex-dump data not correct";
const std::string k1100(1100, '0');

INSTANTIATE_TEST_SUITE_P(
    Table, EdgeFiles,
    ::testing::Values(
        // Intel HEX
        EdgeCase{"IntelLastByteAtTop", LOADINTELHEX, intelLinear(0xFF) + "\n" + intel(0xFFFE, 2) + "\n", "",
                 {{0xFFFFFE, 1}, {0xFFFFFF, 2}}, 0xFFFFFE, 0xFFFFFF},
        refused("IntelFirstByteBeyond", LOADINTELHEX, intelLinear(0x100) + "\n" + intel(0, 1) + "\n",
                 kIntelAddress + "2"),
        refused("IntelRecordAcrossTheTop", LOADINTELHEX,
                 intel(0, 1) + "\n" + intelLinear(0xFF) + "\n" + intel(0xFFFF, 2) + "\n", kIntelAddress + "3"),
        refused("IntelNegativeBase", LOADINTELHEX, intelLinear(0xFFFF) + "\n" + intel(0x10, 1) + "\n",
                 kIntelAddress + "2"),
        refused("IntelSegmentAndLinearBeyond", LOADINTELHEX,
                 intelLinear(0xFF) + "\n:02000002F0000C\n" + intel(0, 1) + "\n", kIntelAddress + "3"),
        EdgeCase{"Intel300Characters", LOADINTELHEX, padded(intel(0x100, 144), 300, ' ') + "\r\n", "",
                 {{0x100, 1}, {0x18F, 144}}, 0x100, 0x18F},
        EdgeCase{"Intel600Characters", LOADINTELHEX, padded(intel(0, 255), 600, ' ') + "\r\n", "",
                 {{0, 1}, {254, 255}}, 0, 254},
        refused("IntelOver1024Characters", LOADINTELHEX, intel(0, 1) + "\n" + intel(0, 255) + k1100 + "\n",
                 kIntelCount + "2"),
        // Motorola
        EdgeCase{"S3LastByteAtTop", LOADMOTOROLA, srec(3, 0xFFFFFF, 1) + "\n", "", {{0xFFFFFF, 1}}, 0xFFFFFF,
                 0xFFFFFF},
        refused("S3FirstByteBeyond", LOADMOTOROLA, srec(3, 0x1000000, 1) + "\n", kMotAddress),
        refused("S2RecordAcrossTheTop", LOADMOTOROLA, srec(1, 0, 1) + "\n" + srec(2, 0xFFFFFF, 2) + "\n",
                 kMotAddress),
        refused("S3NegativeAddress", LOADMOTOROLA, srec(3, 0xFFFFFFF0, 1) + "\n", kMotAddress),
        EdgeCase{"S1300Characters", LOADMOTOROLA, srec(1, 0x10, 145) + "\r\n", "", {{0x10, 1}, {0xA0, 145}},
                 0x10, 0xA0},
        EdgeCase{"S3600Characters", LOADMOTOROLA, padded(srec(3, 0x20, 250), 600, ' ') + "\r\n", "",
                 {{0x20, 1}, {0x20 + 249, 250}}, 0x20, 0x20 + 249},
        refused("SOver1024Characters", LOADMOTOROLA, srec(1, 0, 250) + k1100 + "\r\n", kMotCount),
        // Tektronix standard: 16-bit addresses never leave the buffer; long lines
        EdgeCase{"Tek300Characters", LOADTEKTRONICS, padded(tek(0xFFF0, 144), 300, ' ') + "\r\n", "", {{0xFFF0, 1}, {0x1007F, 144}},
                 0xFFF0, 0x1007F},
        EdgeCase{"Tek600Characters", LOADTEKTRONICS, padded(tek(0, 255), 600, ' ') + "\r\n", "", {{254, 255}}, 0,
                 254},
        refused("TekOver1024Characters", LOADTEKTRONICS, tek(0, 255) + k1100 + "\r\n", kTekCount),
        // Tektronix extended
        EdgeCase{"TekExtLastByteAtTop", LOADTEKTRONICSEXT, tekExt("00FFFFFF", 1) + "\r\n", "", {{0xFFFFFF, 1}},
                 0xFFFFFF, 0xFFFFFF},
        refused("TekExtFirstByteBeyond", LOADTEKTRONICSEXT, tekExt("01000000", 1) + "\r\n", kTekAddress),
        refused("TekExtRecordAcrossTheTop", LOADTEKTRONICSEXT, tekExt("FFFFFE", 4) + "\r\n", kTekAddress),
        refused("TekExtNegativeAddress", LOADTEKTRONICSEXT, tekExt("FFFFFFF0", 1) + "\r\n", kTekAddress),
        refused("TekExtZeroLengthAddress", LOADTEKTRONICSEXT, tekExt("", 2) + "\r\n", kTekAddress),
        // Digits 0 behind the record add nothing to its checksum.
        EdgeCase{"TekExt300Characters", LOADTEKTRONICSEXT, padded(tekExt("0100", 120), 300, '0') + "\r\n", "",
                 {{0x100, 1}, {0x177, 120}}, 0x100, 0x177},
        EdgeCase{"TekExt600Characters", LOADTEKTRONICSEXT, padded(tekExt("0100", 120), 600, '0') + "\r\n", "",
                 {{0x177, 120}}, 0x100, 0x177},
        refused("TekExtOver1024Characters", LOADTEKTRONICSEXT, padded(tekExt("0100", 120), 1100, '0') + "\r\n",
                 kTekCount),
        // Hex dump
        EdgeCase{"DumpLastByteAtTop", LOADHEXDUMP, dump("FFFFFE", 2) + "\n", "", {{0xFFFFFF, 2}}, 0xFFFFFE,
                 0xFFFFFF},
        refused("DumpFirstByteBeyond", LOADHEXDUMP, dump("1000000", 1) + "\n", kDumpFault),
        refused("DumpLineAcrossTheTop", LOADHEXDUMP, dump("FFFFFF", 2) + "\n", kDumpFault),
        refused("DumpNextLineBeyond", LOADHEXDUMP, dump("FFFFFF", 1) + "\n" + dump("", 1) + "\n", kDumpFault),
        refused("DumpNegativeAddress", LOADHEXDUMP, dump("FFFFFFF0", 1) + "\n", kDumpFault),
        EdgeCase{"Dump300Characters", LOADHEXDUMP, dump("000000", 98) + "\n", "", {{97, 98}}, 0, 97},
        EdgeCase{"Dump600Characters", LOADHEXDUMP, dump("000000", 198) + "\n", "", {{197, 198}}, 0, 197},
        refused("DumpOver1024Characters", LOADHEXDUMP, dump("000000", 400) + "\n", kDumpFault)),
    [](const ::testing::TestParamInfo<EdgeCase>& p) { return std::string(p.param.name); });

TEST(EdgeFileBuilders, LinesHaveTheLengthsTheTableNames) {
  EXPECT_EQ(intel(0, 144).size(), 299u);  // Intel and standard Tektronix records have odd lengths
  EXPECT_EQ(tek(0, 144).size(), 299u);
  EXPECT_EQ(srec(1, 0, 145).size(), 300u);
  EXPECT_EQ(srec(3, 0, 250).size(), 514u);  // the longest S3 record
  EXPECT_EQ(dump("000000", 98).size(), 300u);
  EXPECT_EQ(dump("000000", 198).size(), 600u);
  // The hand-checked record of the format's description.
  EXPECT_EQ(tekExt("00000100", 4).substr(0, 6), "%16620");
}

class EdgeWriters : public ImageBufferTest {
 protected:
  // An image from `start` to `stop` (each end holding a byte).
  static void span(int32_t start, int32_t stop) {
    WRITEBYTE(start, 0x11);
    WRITEBYTE(stop, 0x22);
  }
};

// What the writers refuse: every address the format would write must be the real one.
TEST_F(EdgeWriters, RefuseARangeTheFormatWouldWrap) {
  struct Case {
    const char* name;
    int32_t code;
    int32_t start;
    int32_t stop;
    const char* limit;  // "" = written
  };
  const Case cases[] = {
      {"S2 beyond 24 bits", MOTS2, 0xFFFFF0, 0x100000F, "FFFFFF"},
      {"S3 beyond the buffer", MOTS3, 0xFFFFF0, 0x100000F, "FFFFFF"},
      {"hex dump beyond 24 bits", HEXFILE, 0xFFFFF0, 0x100000F, "FFFFFF"},
      {"S2 below 0", MOTS2, -16, 15, "FFFFFF"},
      {"S1 below 0", MOTS1, -16, 15, "FFFF"},
      {"Tektronix below 0", TEKTHEX, -1, 1, "FFFF"},
      {"Tektronix extended below 0", TEKTEXHEX, -1, 1, "FFFF"},
      {"S2 up to the top", MOTS2, 0xFFFFF0, 0xFFFFFF, ""},
      {"S3 up to the top", MOTS3, 0xFFFFF0, 0xFFFFFF, ""},
      {"hex dump up to the top", HEXFILE, 0xFFFFF0, 0xFFFFFF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemRout::CLEARMEM();
    span(c.start, c.stop);
    const std::string out = dir.file("out");
    std::filesystem::remove(out);
    const std::string limit = c.limit;
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
    if (limit.empty()) {
      ASSERT_EQ(SAVEFILE(out, c.code), "");
      const std::vector<int> before = image();
      ASSERT_EQ(LOADFILE(out, c.code), "");
      EXPECT_EQ(MEMSTARTADR, c.start);
      EXPECT_EQ(image(), before);
      continue;
    }
    EXPECT_EQ(SAVEFILE(out, c.code), "Stop address to high (max \"" + limit + "\" allowed)");
    CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
    EXPECT_EQ(SAVEFILE(out, c.code), "Stopadresse ist zu hoch (max \"" + limit + "\" erlaubt)");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The case users met: an S3 file with data at 0xFFFFF0 .. 0x100000F no longer loads as a success
// and so can no longer be saved with zeros written over address 0 .. 0xF.
TEST_F(EdgeWriters, FileAcrossTheTopIsRefusedInsteadOfWrappedOnSave) {
  dir.write("in.s3", srec(3, 0xFFFFF0, 32) + "\n");
  EXPECT_EQ(LOADFILE(dir.file("in.s3"), MOTS3), kMotAddress);
  EXPECT_TRUE(bufferEmpty());
}

class EdgeBinary : public ImageBufferTest {
 protected:
  // A sparse file of `size` bytes with 0x11 0x22 at 0xFFFFFE and 0x33 at 0x1000000 (if inside).
  std::string sparse(int64_t size) {
    const std::string name = dir.file("big.bin");
    const int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    EXPECT_EQ(::pwrite(fd, "\x11\x22\x33", static_cast<std::size_t>(std::min<int64_t>(3, size - 0xFFFFFE)), 0xFFFFFE),
              std::min<int64_t>(3, size - 0xFFFFFE));
    ::close(fd);
    return name;
  }
};

TEST_F(EdgeBinary, SixteenMebibytesLoadWhole) {
  test::ScriptedUi ui;
  EXPECT_EQ(LOADBINFILE(sparse(16777216)), "");
  EXPECT_EQ(MEMSTARTADR, 0);
  EXPECT_EQ(MEMSTOPADR, 0xFFFFFF);
  EXPECT_EQ(READBYTE(0xFFFFFF), 0x22);  // the last byte is no longer dropped
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(EdgeBinary, OneByteMoreLoadsSixteenMebibytesAndSaysSo) {
  test::ScriptedUi ui;
  EXPECT_EQ(LOADBINFILE(sparse(16777217)), "");
  EXPECT_EQ(MEMSTOPADR, 0xFFFFFF);
  EXPECT_EQ(READBYTE(0xFFFFFF), 0x22);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
  EXPECT_NE(ui.messages[0].text.find("the rest was not"), std::string::npos);
}

// srec_cat's long records (-obs=128, -obs=255 where the format allows it) and data up to the top
// of the buffer load with the same bytes at the same addresses.
class EdgeSrecCat : public ImageBufferTest {
 protected:
  void SetUp() override {
    if (std::system("srec_cat -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
    ImageBufferTest::SetUp();
  }
};

TEST_F(EdgeSrecCat, LongRecordsAndTheTopOfTheBufferLoad) {
  std::mt19937 rng(16);
  std::string bytes(1000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  dir.write("in.bin", bytes);
  struct Case {
    const char* srecFormat;
    Reader reader;
    int obs;
    uint32_t offset;
  };
  const Case cases[] = {
      {"-intel", LOADINTELHEX, 128, 0},           {"-intel", LOADINTELHEX, 255, 0},
      {"-intel", LOADINTELHEX, 255, 0xFFFC18},    {"-motorola -address-length=3", LOADMOTOROLA, 128, 0},
      {"-motorola -address-length=4", LOADMOTOROLA, 250, 0xFFFC18},
      {"-motorola -address-length=2", LOADMOTOROLA, 250, 0}, {"-tektronix", LOADTEKTRONICS, 128, 0},
      {"-tektronix", LOADTEKTRONICS, 255, 0xF000},
      {"-tektronix-extended", LOADTEKTRONICSEXT, 0, 0xFFFC18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.srecFormat) + " -obs=" + std::to_string(c.obs) + " at " + std::to_string(c.offset));
    std::string command = "cd '" + dir.path() + "' && srec_cat in.bin -binary -offset " + std::to_string(c.offset) +
                          " -o out " + c.srecFormat + (c.obs > 0 ? " -obs=" + std::to_string(c.obs) : "") +
                          " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(c.reader(dir.file("out")), "");
    EXPECT_EQ(MEMSTARTADR, static_cast<int32_t>(c.offset));
    EXPECT_EQ(MEMSTOPADR, static_cast<int32_t>(c.offset + bytes.size() - 1));
    std::string got;
    for (int32_t a = MEMSTARTADR; a <= MEMSTOPADR; ++a) got.push_back(static_cast<char>(READBYTE(a)));
    EXPECT_TRUE(got == bytes);
  }
  // One byte further and the same files are refused.
  std::string command = "cd '" + dir.path() + "' && srec_cat in.bin -binary -offset " + std::to_string(0xFFFC19) +
                        " -o out -intel -obs=255 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(LOADINTELHEX(dir.file("out")).rfind(kIntelAddress, 0), 0u);
}

}  // namespace
}  // namespace vardo::RWFiles
