// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/HexDump.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <utility>
#include <vector>

namespace vardo::RWFiles {
namespace {

using namespace vardo::MemRout;

// Tests how hex-dump text is read into the shared image buffer and written back out. Most cases
// put text into a file in a temporary folder, call the loader and check the returned message,
// single cells and the range MEMSTARTADR to MEMSTOPADR. An empty message means success. Buffer,
// range and language are globals, so the fixture resets them before and after a test, and
// INITMEMROUT has to run before the buffer is used. The token functions are tested at the end
// without the fixture, because they work on a string alone.
class HexDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemRout::resetState();
    CoVarStd::resetState();
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
    INITMEMROUT();
  }
  void TearDown() override {
    MemRout::resetState();
    CoVarStd::resetState();
  }
  // Returns the loader's message unchanged, so callers compare with "" for success. Repeated calls
  // in one test reuse the same file name.
  std::string load(const std::string& text) {
    dir.write("in.txt", text);
    return LOADHEXDUMP(dir.file("in.txt"));
  }
  test::TempDir dir;
};

using Stored = std::vector<std::pair<int32_t, int32_t>>;  // address, byte

struct ReadCase {
  const char* name;
  std::string text;
  Stored stored;  // checked when the load succeeds
  int32_t start;
  int32_t stop;
};

class HexDumpReadTable : public HexDumpTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(HexDumpReadTable, Loads) {
  const ReadCase& c = GetParam();
  // ASSERT ends the case here on a message, since cells and range say nothing useful after a
  // failed load.
  ASSERT_EQ(load(c.text), "");
  for (auto [adr, b] : c.stored) EXPECT_EQ(READBYTE(adr), b) << std::hex << adr;
  EXPECT_EQ(MEMSTARTADR, c.start);
  EXPECT_EQ(MEMSTOPADR, c.stop);
}

// In the first case ABC has three digits, so it ends the line and 44 is dropped. The next line
// starts with the two-digit 41, which is data and not an address, so it goes on at 0x13 and the
// range stops at 0x14. A leading blank has the same effect: 22 lands at 0x101, right after the 11
// at 0x100. A tab joins 42 and 43 into one long token, which ends that line after address 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexDumpReadTable,
    ::testing::Values(
        ReadCase{"WordEndsTheLineAndNextLineContinues", "0010 41 42 43 ABC 44\r\n41 42\r\n",
                 {{0x10, 0x41}, {0x12, 0x43}, {0x13, 0x41}, {0x14, 0x42}, {0x15, 0xFF}}, 0x10, 0x14},
        ReadCase{"AsWritten", "000100    01 02 03 04 \r\n", {{0x100, 1}, {0x103, 4}}, 0x100, 0x103},
        ReadCase{"HeaderLinesAreSkipped", "Title: image\r\n# comment\r\n\r\n000020 7f\r\n", {{0x20, 0x7F}}, 0x20,
                 0x20},
        ReadCase{"LowerCaseAndSingleDigits", "00a0 ff 1 0\n", {{0xA0, 0xFF}, {0xA1, 1}, {0xA2, 0}}, 0xA0, 0xA2},
        ReadCase{"LineStartingWithBlankHasNoAddress", "0100 11\n 22 33\n", {{0x101, 0x22}, {0x102, 0x33}},
                 0x100, 0x102},
        ReadCase{"NonHexAddressCountsAsZero", "0GZ 41 42\n", {{0, 0x41}, {1, 0x42}}, 0, 1},
        ReadCase{"CharacterColumnIsIgnored", "000000    41 42 43 44  ABCD\n", {{3, 0x44}}, 0, 3},
        ReadCase{"TabIsPartOfAToken", "0000 41 42\t43 44\n", {{0, 0x41}, {1, 0xFF}}, 0, 0},
        ReadCase{"TopOfTheBuffer", "FFFFFE 01 02\n", {{0xFFFFFE, 1}, {0xFFFFFF, 2}}, 0xFFFFFE, 0xFFFFFF}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HexDumpTest, FaultyLinesClearTheBuffer) {
  for (const char* text : {"0010\r\n",          // address only
                           "0010 GG 41\r\n",    // first data token not hexadecimal
                           "0010 0020 41\r\n",  // a second address token
                           "41 42\r\n \r\n",    // a line of blanks has no data token
                           "0000 41\t42\n"}) {  // the tab joins two bytes into one long token
    SCOPED_TRACE(text);
    // Puts older data into the buffer, so that the empty range below proves it was cleared.
    WRITEBYTE(0x300, 1);
    // The first line is good, so the fault comes after valid data; 0xFF at address 0 shows that
    // this data is gone as well.
    EXPECT_EQ(load(std::string("0000 01 02\r\n") + text), "Hex-dump data not correct");
    // A start address above the stop address marks an empty buffer.
    EXPECT_GT(MEMSTARTADR, MEMSTOPADR);
    EXPECT_EQ(READBYTE(0), 0xFF);
  }
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  EXPECT_EQ(load("0010\r\n"), "Hex-dump Daten nicht korrekt");
}

TEST_F(HexDumpTest, LongLinesReadWholeUpTo1024Characters) {
  std::string line = "0000 ";
  for (int i = 0; i < 100; ++i) line += "11 ";
  // Address and blank take 5 characters and 100 bytes take 3 each, which gives 305 and fills
  // addresses 0 to 99.
  ASSERT_EQ(line.size(), 305u);
  ASSERT_EQ(load(line + "\r\n0200 22\r\n"), "");
  EXPECT_EQ(READBYTE(99), 0x11);
  EXPECT_EQ(READBYTE(100), 0xFF);
  EXPECT_EQ(READBYTE(0x200), 0x22);
  // A longer line is faulty as a whole instead of ending somewhere inside a token.
  for (int i = 100; i < 400; ++i) line += "11 ";
  EXPECT_EQ(load(line + "\r\n"), "Hex-dump data not correct");
  // An empty buffer has the largest int32_t as its start address.
  EXPECT_EQ(MEMSTARTADR, 2147483647);
}

TEST_F(HexDumpTest, OpenAndReadFailures) {
  WRITEBYTE(7, 7);
  // A path that cannot be opened is refused before the buffer is touched, so the 7 survives both
  // calls.
  EXPECT_EQ(LOADHEXDUMP(dir.file("missing.txt")), "File : " + dir.file("missing.txt") + " reset error");
  EXPECT_EQ(LOADHEXDUMP(dir.path()), "File : " + dir.path() + " reset error");
  EXPECT_EQ(READBYTE(7), 7);
  // On Linux this file opens, but a read at offset 0 fails. The loader therefore gets past the
  // open, and the buffer is cleared.
  EXPECT_EQ(LOADHEXDUMP("/proc/self/mem"), "File read error");
  EXPECT_EQ(READBYTE(7), 0xFF);
}

TEST_F(HexDumpTest, SurvivesBinaryJunk) {
  // The fixed seed gives the same junk on every run, so a failing round can be repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 50; ++round) {
    std::string junk(2000, '\0');
    for (char& ch : junk) ch = static_cast<char>(rng() % 256);
    if (round % 2) {
      // The literal has 22 characters plus its closing NUL, so % 23 can pick that NUL too. The
      // cast keeps the index from going negative where char is signed.
      for (char& ch : junk) ch = "0123456789abcdefXY \t\r\n"[static_cast<unsigned char>(ch) % 23];
    }
    const std::string result = load(junk);
    EXPECT_TRUE(result.empty() || result == "Hex-dump data not correct") << result;
  }
}

TEST_F(HexDumpTest, WritesSixteenBytesPerLine) {
  // The bound is inclusive: 17 bytes, one more than a line holds, force a second line at 000110.
  for (int i = 0; i <= 0x10; ++i) WRITEBYTE(0x100 + i, 0xA0 + i);
  ASSERT_EQ(SAVEHEXDUMP(dir.file("out.txt")), "");
  EXPECT_EQ(dir.read("out.txt"),
            "000100    A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF \r\n"
            "000110    B0 \r\n");
  // 6 address digits, 4 blanks and 16 * 3 characters make 58, so the CR has index 58 and the LF
  // 59.
  EXPECT_EQ(dir.read("out.txt").find('\n') - 1, 58u);
}

TEST_F(HexDumpTest, SavedDumpLoadsBackUnchanged) {
  WRITEBYTE(0x1234, 0x00);
  WRITEBYTE(0x1300, 0x7E);
  ASSERT_EQ(SAVEHEXDUMP(dir.file("out.txt")), "");
  ASSERT_EQ(LOADHEXDUMP(dir.file("out.txt")), "");
  EXPECT_EQ(MEMSTARTADR, 0x1234);
  EXPECT_EQ(MEMSTOPADR, 0x1300);
  EXPECT_EQ(READBYTE(0x1234), 0x00);
  EXPECT_EQ(READBYTE(0x1235), 0xFF);
  EXPECT_EQ(READBYTE(0x1300), 0x7E);
}

TEST_F(HexDumpTest, WriterMessages) {
  EXPECT_EQ(SAVEHEXDUMP(dir.file("none.txt")), "No data in memory buffer");
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.txt")));
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  EXPECT_EQ(SAVEHEXDUMP(dir.file("none.txt")), "Keine Daten im Speicher vorhanden");
  WRITEBYTE(0, 1);
  // This message reads the same with German selected.
  EXPECT_EQ(SAVEHEXDUMP(dir.path()), "Disk not ready");
  // Linux refuses writes to /dev/full as if the disk had no space left.
  EXPECT_EQ(SAVEHEXDUMP("/dev/full"), "Schreibfehler oder Diskette voll");
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(SAVEHEXDUMP("/dev/full"), "Disk write error or disk full");
}

TEST(HexDumpTokens, TokenReaderPositions) {
  // pos carries the reading position from one call to the next, so LOADFIRSTDATA must come before
  // LOADNEXTDATA on a new string.
  TokenPos pos;
  int32_t data = 0;
  bool isLong = false, error = false;
  const std::string s = "0010  4A x";
  LOADFIRSTDATA(pos, data, isLong, error, s);
  EXPECT_EQ(data, 0x10);
  EXPECT_TRUE(isLong);
  EXPECT_FALSE(error);
  EXPECT_EQ(pos.P1, 2);
  EXPECT_EQ(pos.P2, 6);
  LOADNEXTDATA(pos, data, isLong, error, s);
  EXPECT_EQ(data, 0x4A);
  EXPECT_FALSE(isLong);
  EXPECT_FALSE(error);
  LOADNEXTDATA(pos, data, isLong, error, s);
  EXPECT_TRUE(error);  // "x" is no hexadecimal number
  EXPECT_FALSE(isLong);
  LOADNEXTDATA(pos, data, isLong, error, s);
  EXPECT_TRUE(error);  // no further token
  LOADFIRSTDATA(pos, data, isLong, error, "");
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace vardo::RWFiles
