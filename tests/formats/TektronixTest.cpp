// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Tektronix.h"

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

// Runs the standard ('/') and extended ('%') Tektronix hex formats through their load and save
// routines. A test either writes text to a file and loads it into the global MemRout buffer, or
// fills that buffer and saves it, then checks the returned message, the bytes and the address
// range. An empty message means success. The buffer and CoVarStd::LANGUAGE are global state, so
// what one step leaves there is what the next one starts from.
class TektronixTest : public ImageBufferTest {
 protected:
  std::string load(const std::string& content, bool extended) {
    dir.write("in.tek", content);
    return extended ? LOADTEKTRONICSEXT(dir.file("in.tek")) : LOADTEKTRONICS(dir.file("in.tek"));
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The text comes
  // back with its CR LF line ends, which the record tests compare too.
  std::string save(bool extended) {
    std::string path = dir.file("out.tek");
    EXPECT_EQ(extended ? SAVEEXTTEKTRONICS(path) : SAVETEKTRONICS(path), "");
    return dir.read("out.tek");
  }
};

struct FaultCase {
  const char* name;
  bool extended;
  std::string content;
  int32_t language;
  std::string message;
};

class TektronixFaults : public TektronixTest, public ::testing::WithParamInterface<FaultCase> {};

// Where the content starts with a good record, 0x55 is already stored at address 0 when the faulty
// line is reached. The empty buffer and the 255 then show that the reader takes back what it had
// loaded.
TEST_P(TektronixFaults, ReportsFaultAndClearsBuffer) {
  CoVarStd::LANGUAGE = GetParam().language;
  EXPECT_EQ(load(GetParam().content, GetParam().extended), GetParam().message);
  EXPECT_TRUE(bufferEmpty());
  EXPECT_EQ(READBYTE(0), 255);
}

constexpr int32_t EN = CoVarStd::ENGLISH;
constexpr int32_t DE = CoVarStd::DEUTSCH;
// Address 0000, count 01, header sum 01, data 55, data sum 0A. The sums add hex digits, not bytes:
// 5+5 = 10 = 0A.
const std::string kGood = "/00000101550A\r\n";    // 0x55 at address 0
// Length 09 (the characters after '%'), type 6, check sum 1A, address length 1, address 0, data
// 55. The sum leaves out its own two digits: 0+9+6+1+0+5+5 = 26 = 1A.
const std::string kGoodExt = "%0961A1055\r\n";    // 0x55 at address 0 (one address digit)

// Keep the other fields of a record right when changing a case, or a different fault may be
// reported first. ExtAddressLongerThan8, for example, has a correct length (11 = 17 characters)
// and sum (48 = 72), which leaves only its address length of 9 to object to.
INSTANTIATE_TEST_SUITE_P(
    Table, TektronixFaults,
    ::testing::Values(
        FaultCase{"Count", false, kGood + "/00000Z01550A\r\n", EN, "Tektronics-hex-file count byte not correct"},
        FaultCase{"CountDe", false, "/00000Z01550A\r\n", DE, "Tektronics-hex-file Zähler-Byte nicht korrekt"},
        FaultCase{"Address", false, kGood + "/0Z000101550A\r\n", EN,
                  "Tektronics-hex-file address word not correct"},
        FaultCase{"AddressDe", false, "/0Z000101550A\r\n", DE, "Tektronics-hex-file Adress-Wort nicht korrekt"},
        FaultCase{"AddressChecksum", false, kGood + "/01000204" "12340A\r\n", EN,
                  "Tektronics-hex-file address check sum not correct"},
        FaultCase{"AddressChecksumDe", false, "/01000204" "12340A\r\n", DE,
                  "Tektronics-hex-file Adressen-Prüfsumme nicht korrekt"},
        FaultCase{"DataByte", false, kGood + "/01000203" "1Z340A\r\n", EN, "Tektronics-hex-file data byte not correct"},
        FaultCase{"OverlongLineIsCountFault", false, "/0000FF1E" + std::string(100000, '0') + "\r\n", EN,
                  "Tektronics-hex-file count byte not correct"},
        FaultCase{"DataByteDe", false, "/01000203" "1Z340A\r\n", DE, "Tektronics-hex-file Fehler in Daten-Byte"},
        FaultCase{"Checksum", false, kGood + "/01000203" "12340B\r\n", EN, "Tektronics-hex-file check sum not correct"},
        FaultCase{"ChecksumMissing", false, kGood + "/01000203" "1234\r\n", EN,
                  "Tektronics-hex-file check sum not correct"},
        FaultCase{"ChecksumDe", false, "/01000203" "12340B\r\n", DE, "Tektronics-hex-file Prüfsumme nicht korrekt"},
        FaultCase{"ExtCount", true, kGoodExt + "%Z961B1055\r\n", EN, "Tektronics-hex-file count byte not correct"},
        FaultCase{"ExtAddress", true, kGoodExt + "%0961A1Z55\r\n", EN, "Tektronics-hex-file address word not correct"},
        FaultCase{"ExtAddressLengthNoDigit", true, "%0961AX055\r\n", DE, "Tektronics-hex-file Adress-Wort nicht korrekt"},
        FaultCase{"ExtAddressLongerThan8", true, "%11648912345678955\r\n", EN,
                  "Tektronics-hex-file address word not correct"},
        FaultCase{"ExtChecksum", true, kGoodExt + "%0961B1055\r\n", EN, "Tektronics-hex-file Check sum not correct"},
        FaultCase{"ExtChecksumDe", true, "%0961B1055\r\n", DE, "Tektronics-hex-file Prüfsumme nicht korrekt "},
        FaultCase{"ExtChecksumNotHex", true, "%096ZZ1055\r\n", EN, "Tektronics-hex-file Check sum not correct"},
        // A last character that is no digit fails even when the sum agrees.
        FaultCase{"ExtLastNotHex", true, "%0961A1055 \r\n", EN, "Tektronics-hex-file Check sum not correct"},
        FaultCase{"ExtDataByte", true, kGoodExt + "%0E62440100Z155\r\n", EN, "Tektronics-hex-file data byte not correct"},
        FaultCase{"ExtDataCutShort", true, kGoodExt + "%FF62510\r\n", DE, "Tektronics-hex-file Fehler in Daten-Byte"}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

// A file that cannot be opened leaves the buffer as it was, while a read that fails later empties
// it. The data is therefore put back at the start of each round.
TEST_F(TektronixTest, OpenAndReadFailures) {
  for (bool extended : {false, true}) {
    put(5, {1, 2});
    std::string none = dir.file("none");
    EXPECT_EQ(extended ? LOADTEKTRONICSEXT(none) : LOADTEKTRONICS(none), "File : " + none + " reset error");
    EXPECT_EQ(READBYTE(6), 2);
    // On Linux this file opens normally, but reading from its start fails because nothing is
    // mapped at address 0. That reaches the read error rather than the open error.
    EXPECT_EQ(extended ? LOADTEKTRONICSEXT("/proc/self/mem") : LOADTEKTRONICS("/proc/self/mem"),
              "File read error");
    EXPECT_TRUE(bufferEmpty());
  }
}

TEST_F(TektronixTest, StandardReaderSkipsEndRecordAndReadsOn) {
  EXPECT_EQ(load("title\n/00000000\n\n/0100020312340A\n", false), "");
  EXPECT_EQ(bytesAt(0x100, 2), (std::vector<int>{0x12, 0x34}));
  EXPECT_EQ(MEMSTARTADR, 0x100);
  EXPECT_EQ(MEMSTOPADR, 0x101);
}

// The record types are 3, 6 and 8, and only type 6 stores bytes. The type 3 record has a valid
// sum, so it is skipped for its type; the last line is shorter than its length 0A says and still
// raises no fault.
TEST_F(TektronixTest, ExtendedReaderLoadsOnlyDataRecords) {
  EXPECT_EQ(load("%0B33D10ABCD\n%0961A1055\n%0A8000\n", true), "");
  EXPECT_EQ(MEMSTARTADR, 0);
  EXPECT_EQ(MEMSTOPADR, 0);
  EXPECT_EQ(READBYTE(0), 0x55);
}

// The first two records adjoin, two bytes at 0x123456 and two at 0x123458, so a lost address digit
// would break the run of four. The lengths and sums are right in the three records, which leaves
// the address 0x01000000 as the only fault of the last.
TEST_F(TektronixTest, ExtendedReaderTakesTheWholeAddress) {
  // Six and eight address digits: nothing of the address is lost.
  EXPECT_EQ(load("%1064C6123456AABB\r\n%12652800123458AABB\r\n", true), "");
  EXPECT_EQ(bytesAt(0x123456, 4), (std::vector<int>{0xAA, 0xBB, 0xAA, 0xBB}));
  EXPECT_EQ(MEMSTARTADR, 0x123456);
  // Beyond the buffer: the address fault, nothing stored.
  EXPECT_EQ(load("%1263C801000000AABB\r\n", true), "Tektronics-hex-file address word not correct");
  EXPECT_TRUE(bufferEmpty());
}

TEST_F(TektronixTest, SurvivesJunk) {
  // The fixed seed makes a failing round repeatable. Odd rounds use the extended reader, even ones
  // the standard reader.
  std::mt19937 rng(13);
  for (int round = 0; round < 300; ++round) {
    std::string junk;
    int len = static_cast<int>(rng() % 600);
    for (int i = 0; i < len; ++i) {
      // The pool favours characters that get past the first checks; about one character in four is
      // an arbitrary byte instead. `sizeof pool - 1` drops the terminating zero but keeps the zero
      // byte inside the pool.
      const char pool[] = "/%60123456789ABCDEF\r\n \x00\xff";
      junk += rng() % 4 == 0 ? static_cast<char>(rng()) : pool[rng() % (sizeof pool - 1)];
    }
    std::string message = load(junk, round % 2 == 1);
    // Junk may happen to load without a fault, so the empty buffer is required only together with
    // a message.
    if (!message.empty()) {
      EXPECT_TRUE(bufferEmpty()) << message;
    }
  }
}

// The standard writer closes with the record /00000000, the extended one adds no end record. It
// also writes eight address digits each time: length 12 = 18 characters, sum 1+2+6+8+1+1+2+3+4 =
// 28 = 1C.
TEST_F(TektronixTest, WritesExactRecords) {
  put(0x100, {0x12, 0x34});
  EXPECT_EQ(save(false), "/0100020312340A\r\n/00000000\r\n");
  EXPECT_EQ(save(true), "%1261C8000001001234\r\n");
  put(0x102, {3, 4});
  MemRout::CLEARMEM();
  put(0x100, {1, 2, 3, 4});
  EXPECT_EQ(save(false), "/01000405010203040A\r\n/00000000\r\n");
  EXPECT_EQ(save(true), "%1662080000010001020304\r\n");
}

// The gap between the two bytes is written as FF, and the sums keep only their low byte: 1 + 62*15
// = 931, and 931 - 3*256 = 163 = A3.
TEST_F(TektronixTest, WritesRecordsOf32Bytes) {
  put(0, {1});
  put(0x20, {2});
  EXPECT_EQ(save(false), "/00002002" "01" + std::string(62, 'F') + "A3\r\n/00200103" "0202\r\n/00000000\r\n");
  std::string ext = save(true);
  EXPECT_EQ(ext.substr(0, 17), "%4E6C380000000001");
  EXPECT_EQ(ext.substr(ext.find("\r\n") + 2), "%10613800000020" "02\r\n");
}

TEST_F(TektronixTest, WriterMessages) {
  std::string path = dir.file("x.tek");
  EXPECT_EQ(SAVETEKTRONICS(path), "No data in memory buffer");
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  EXPECT_EQ(SAVEEXTTEKTRONICS(path), "Keine Daten im Speicher vorhanden");
  // One past the highest address allowed. The extended writer has the same limit although its
  // records have room for eight digits, and both refuse before creating the file.
  put(0x10000, {1});
  EXPECT_EQ(SAVETEKTRONICS(path), "Stopadresse ist zu hoch (max \"FFFF\" erlaubt)");
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(SAVEEXTTEKTRONICS(path), "Stop address to high (max \"FFFF\" allowed)");
  EXPECT_FALSE(std::filesystem::exists(path));
  MemRout::CLEARMEM();
  put(0, {1});
  // The last address still allowed, so the writers now get as far as the file: a folder cannot be
  // opened for writing, and /dev/full opens but rejects the data.
  put(0xFFFF, {1});
  EXPECT_EQ(SAVETEKTRONICS(dir.path()), " Disk not ready");
  EXPECT_EQ(SAVEEXTTEKTRONICS(dir.path()), "Disk not ready");
  EXPECT_EQ(SAVETEKTRONICS("/dev/full"), "Disk write error or disk full");
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  EXPECT_EQ(SAVEEXTTEKTRONICS("/dev/full"), "Schreibfehler oder Diskette voll");
}

TEST_F(TektronixTest, SaveAndLoadGiveTheSameImage) {
  std::mt19937 rng(21);
  for (bool extended : {false, true}) {
    for (int32_t start : {0, 0x21, 0x8000}) {
      // Without this the range would still reach back to the image of the round before, and the
      // start address would be wrong.
      MemRout::CLEARMEM();
      std::vector<int> data(300);
      for (int& b : data) b = static_cast<int>(rng() % 256);
      put(start, data);
      // A lone byte far behind the data shows that the gap comes back as FF and that the stop
      // address survives.
      put(start + 0x1000, {7});
      save(extended);
      std::string path = dir.file("out.tek");
      ASSERT_EQ(extended ? LOADTEKTRONICSEXT(path) : LOADTEKTRONICS(path), "");
      EXPECT_EQ(MEMSTARTADR, start);
      EXPECT_EQ(MEMSTOPADR, start + 0x1000);
      EXPECT_EQ(bytesAt(start, 300), data);
      EXPECT_EQ(READBYTE(start + 0xFFF), 0xFF);
    }
  }
}

}  // namespace
}  // namespace vardo::RWFiles
