// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Motorola.h"

#include "buffer/MemRout.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include "ImageBufferTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace vardo::RWFiles {
namespace {

using MemRout::MEMSTARTADR;
using MemRout::MEMSTOPADR;
using MemRout::READBYTE;
using MemRout::WRITEBYTE;

// Checks the Motorola S-record reader and writer through the shared memory buffer: which bytes
// land at which address, which message a bad line or a refused save gives, and what is left in the
// buffer afterwards. For the reader, load puts the text into a file in the temporary folder and
// returns the reader's message. For the writer, put fills the buffer and save returns the file
// text to be compared. Both sides share the buffer, its address range and LANGUAGE, so a test sets
// the language before the call whose message it compares.
class MotorolaTest : public ImageBufferTest {
 protected:
  std::string load(const std::string& content) {
    dir.write("in.s", content);
    return LOADMOTOROLA(dir.file("in.s"));
  }
  // Expects an empty message, so tests of refused saves call SAVEMOTOROLA directly instead.
  std::string save(int32_t kind) {
    EXPECT_EQ(SAVEMOTOROLA(dir.file("out.s"), kind), "");
    return dir.read("out.s");
  }
};

struct FaultCase {
  // Becomes part of the gtest test name, so it must be unique in the table and hold just letters
  // and digits.
  const char* name;
  std::string content;
  int32_t language;
  std::string message;
};

class MotorolaFaults : public MotorolaTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MotorolaFaults, ReportsFaultAndClearsBuffer) {
  CoVarStd::LANGUAGE = GetParam().language;
  EXPECT_EQ(load(GetParam().content), GetParam().message);
  EXPECT_TRUE(bufferEmpty());
  // Where the content begins with kGood, 0x55 was already read for address 0. Getting 255 back
  // shows that a later fault throws away the earlier records too.
  EXPECT_EQ(READBYTE(0), 255);
}

constexpr int32_t EN = CoVarStd::ENGLISH;
constexpr int32_t DE = CoVarStd::DEUTSCH;
// The checksum is the complement of the low byte of the sum: 04 + 00 + 00 + 55 = 59, which gives
// A6.
const std::string kGood = "S104000055A6\r\n";  // 0x55 at address 0

// A row should hold one fault, or another message may come first. S3060100000055A3 has a right
// checksum (06 + 01 + 55 = 5C, complement A3), so its address 0x1000000, one past 0xFFFFFF, is
// what fails. S1FF000055 announces 255 bytes but has three after the count.
INSTANTIATE_TEST_SUITE_P(
    Table, MotorolaFaults,
    ::testing::Values(
        FaultCase{"Count", kGood + "S1G4000055A6\r\n", EN, "Motorola count byte not correct"},
        FaultCase{"CountDe", "S1G4000055A6\r\n", DE, "Motorola Zählerbyte nicht korrekt"},
        FaultCase{"Address", kGood + "S1040Z0055A6\r\n", EN, "Motorola-hex-file address word not correct"},
        FaultCase{"AddressDe", "S2050000Z05552\r\n", DE, "Motorola-hex-file Adress-Wort nicht korrekt"},
        FaultCase{"AddressTooBig", kGood + "S3060100000055A3\r\n", EN,
                  "Motorola-hex-file address to big (max 512000) !!!"},
        FaultCase{"AddressTooBigDe", "S306FFFFFFFF55A3\r\n", DE,
                  "Motorola-hex-file Adresse zu groß (max 512000) !!!"},
        FaultCase{"DataByte", kGood + "S105000055G1A4\r\n", EN, "Motorola-hex-file data byte not correct"},
        FaultCase{"DataCutShort", kGood + "S1FF000055\r\n", EN, "Motorola-hex-file data byte not correct"},
        FaultCase{"OverlongLineIsCountFault", "S1FF0000" + std::string(100000, '0') + "\r\n", EN,
                  "Motorola count byte not correct"},
        FaultCase{"DataByteDe", "S105000055G1A4\r\n", DE, "Motorola-hex-file Daten-Byte nicht korrekt"},
        FaultCase{"Checksum", kGood + "S104000055A7\r\n", EN, "Motorola-hex-file check sum not correct"},
        FaultCase{"ChecksumMissing", kGood + "S104000055\r\n", EN, "Motorola-hex-file check sum not correct"},
        FaultCase{"ChecksumDe", "S104000055A7\r\n", DE, "Motorola-hex-file Fehler in Prüfsumme "}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

TEST_F(MotorolaTest, OpenAndReadFailures) {
  put(5, {1, 2});
  EXPECT_EQ(LOADMOTOROLA(dir.file("none")), "File : " + dir.file("none") + " reset error");
  EXPECT_EQ(LOADMOTOROLA(dir.path()), "File : " + dir.path() + " reset error");
  // A file that can't be opened leaves the old image alone, unlike the read error below, which
  // comes after a successful open and empties the buffer.
  EXPECT_EQ(READBYTE(6), 2);
  EXPECT_EQ(LOADMOTOROLA("/proc/self/mem"), "File read error");
  EXPECT_TRUE(bufferEmpty());
}

TEST_F(MotorolaTest, ReadsMixedKindsAndSkipsOtherLines) {
  EXPECT_EQ(load("S00600004844521B\n"
                 "\n"
                 "s104000055A6\n"         // lower-case s: no record
                 "S1030000ZZ\n"           // no data byte: skipped without any test
                 "S1050100aabb94\n"       // lower-case digits
                 "S2050123451180\r\n"
                 "S30700123456223307\r"
                 "S5030002FA\nS9030000FC\n"),
            "");
  EXPECT_EQ(bytesAt(0x100, 2), (std::vector<int>{0xAA, 0xBB}));
  EXPECT_EQ(READBYTE(0x12345), 0x11);
  EXPECT_EQ(bytesAt(0x123456, 2), (std::vector<int>{0x22, 0x33}));
  // The start would be 0 if the lower-case s record or the S1 record without data had counted, as
  // both name address 0.
  EXPECT_EQ(MEMSTARTADR, 0x100);
  EXPECT_EQ(MEMSTOPADR, 0x123457);
}

TEST_F(MotorolaTest, HeaderAndEndRecordsOnlyLoadNothing) {
  EXPECT_EQ(load("S00600004844521B\nS5030000FC\nS9030000FC\n"), "");
  EXPECT_TRUE(bufferEmpty());
}

// 0xFFFFFF is the last address accepted; the AddressTooBig row holds the next one.
TEST_F(MotorolaTest, TopOfBufferIsNoAddressFault) {
  EXPECT_EQ(load("S30600FFFFFF55A7\n"), "");
  EXPECT_EQ(READBYTE(0xFFFFFF), 0x55);
}

TEST_F(MotorolaTest, SurvivesJunk) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    std::string junk;
    int len = static_cast<int>(rng() % 600);
    for (int i = 0; i < len; ++i) {
      // An array, not a pointer, so that sizeof counts past the zero byte inside the text; the - 1
      // leaves out just the closing terminator.
      const char pool[] = "S123S0123456789ABCDEFf\r\n \x00\xff";
      junk += rng() % 4 == 0 ? static_cast<char>(rng()) : pool[rng() % (sizeof pool - 1)];
    }
    std::string message = load(junk);
    if (!message.empty()) {
      EXPECT_TRUE(bufferEmpty()) << message;
    }
  }
}

TEST_F(MotorolaTest, WritesTheThreeKinds) {
  put(0x100, {1, 2, 3, 4});
  // The count covers address, data and checksum: 2 + 4 + 1 = 7 for S1. Each wider address adds one
  // to the count and so takes one off the checksum: ED, EC, EB.
  EXPECT_EQ(save(1), "S001FE\r\nS107010001020304ED\r\nS9030000FC\r\n");
  EXPECT_EQ(save(2), "S001FE\r\nS20800010001020304EC\r\nS9030000FC\r\n");
  EXPECT_EQ(save(3), "S001FE\r\nS3090000010001020304EB\r\nS9030000FC\r\n");
}

TEST_F(MotorolaTest, WritesRecordsOf32Bytes) {
  put(0, {0});
  put(0x40, {0});
  std::string text = save(1);
  // Count 0x23 is 35: two address bytes, 32 data bytes and the checksum. The untouched bytes
  // between 0 and 0x40 are written as FF, and the last record holds the single byte left over.
  EXPECT_EQ(text,
            "S001FE\r\n"
            "S123000000" + std::string(62, 'F') + "FB\r\n"
            "S1230020" + std::string(64, 'F') + "DC\r\n"
            "S104004000BB\r\n"
            "S9030000FC\r\n");
}

TEST_F(MotorolaTest, WriterMessages) {
  EXPECT_EQ(SAVEMOTOROLA(dir.file("x.s"), 1), "No data in memory buffer");
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  EXPECT_EQ(SAVEMOTOROLA(dir.file("x.s"), 3), "Keine Daten im Speicher vorhanden");
  put(0x10000, {1});
  EXPECT_EQ(SAVEMOTOROLA(dir.file("x.s"), 1), "Stopadresse ist zu hoch (max \"FFFF\" erlaubt)");
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(SAVEMOTOROLA(dir.file("x.s"), 1), "Stop address to high (max \"FFFF\" allowed)");
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.s")));
  // The address that S1 refused, 0x10000, fits the three address bytes of S2.
  EXPECT_EQ(save(2), "S001FE\r\nS20501000001F8\r\nS9030000FC\r\n");
  EXPECT_EQ(SAVEMOTOROLA(dir.path(), 2), "Disk not ready");
  EXPECT_EQ(SAVEMOTOROLA(dir.file("x.s"), 4), "Unknown format");
  put(0, {1});  // 64 KiB of records: more than the stdio buffer
  EXPECT_EQ(SAVEMOTOROLA("/dev/full", 3), "Disk write error or disk full");
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  EXPECT_EQ(SAVEMOTOROLA("/dev/full", 2), "Schreibfehler oder Diskette voll");
}

TEST_F(MotorolaTest, SaveAndLoadGiveTheSameImage) {
  std::mt19937 rng(9);
  for (int kind : {1, 2, 3}) {
    for (int32_t start : {0, 0x33, 0x12345}) {
      // Keeps the S1 image below 0x10000: 0x12345 becomes 0x345, and its last byte then lies at
      // 0x1345.
      if (kind == 1 && start > 0) start &= 0xFFF;
      MemRout::CLEARMEM();
      std::vector<int> data(300);
      for (int& b : data) b = static_cast<int>(rng() % 256);
      put(start, data);
      put(start + 0x1000, {7});
      save(kind);
      ASSERT_EQ(LOADMOTOROLA(dir.file("out.s")), "");
      EXPECT_EQ(MEMSTARTADR, start);
      EXPECT_EQ(MEMSTOPADR, start + 0x1000);
      EXPECT_EQ(bytesAt(start, 300), data);
      // The byte just before the lone 7 was not put there, so the gap must come back as 0xFF.
      EXPECT_EQ(READBYTE(start + 0xFFF), 0xFF);
    }
  }
}

}  // namespace
}  // namespace vardo::RWFiles
