// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>

#include "settings/SettingsFixture.h"

namespace vardo::test {
namespace {

using namespace vardo::CoTypVar;

// Checks the file that remembers format, processor and fuses for each image path. Values travel
// through global variables: store fills them and calls SETPROZFILEASS, lookup overwrites them and
// calls GETPROZFILEASS, and the tests then read them back. Records have a fixed 276 bytes, so a
// file size of 552 means two records and 828 means three.
class ProzFileAssTest : public SettingsTest {
 protected:
  void store(const std::string& file, int32_t ff, int32_t pt, int32_t fl, int32_t fh, int32_t fe) {
    AKTFILENAME = file;
    FILEFORMAT = ff;
    PROZTYP = pt;
    FUSELOW = fl;
    FUSEHIGH = fh;
    FUSEEXT = fe;
    SETPROZFILEASS();
  }
  // Looks `file` up with format, processor and fuses set to markers first.
  void lookup(const std::string& file) {
    AKTFILENAME = file;
    // No test stores -99, so a variable that still holds it afterwards shows that no record
    // matched.
    FILEFORMAT = PROZTYP = FUSELOW = FUSEHIGH = FUSEEXT = -99;
    GETPROZFILEASS();
  }
  std::size_t fileSize() const { return std::filesystem::file_size(dir.file(PROZFILEASSNAME)); }
};

TEST_F(ProzFileAssTest, RecordLayoutIsByteForByte) {
  // The four bytes of the processor value all differ, so a wrong byte order would show: 0x01020304
  // must be stored as 04 03 02 01.
  store("/a.hex", 3, 0x01020304, 0xEF, 0xD9, -1);
  const std::string b = dir.read(PROZFILEASSNAME);
  ASSERT_EQ(b.size(), 276u);
  std::string expected(276, '\0');
  // The name starts with its length, 6 for "/a.hex"; the unused bytes up to offset 252 must be
  // zero.
  expected[0] = 6;
  expected.replace(1, 6, "/a.hex");
  auto put = [&](std::size_t at, uint32_t v) {
    // Writes the lowest byte first, whatever the byte order of the machine running the test.
    for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(252, 3);
  put(256, 0x01020304);
  // These four bytes must be zero although store sets no value for them; the low fuse follows at
  // 264.
  put(260, 0);
  put(264, 0xEF);
  put(268, 0xD9);
  put(272, 0xFFFFFFFF);
  EXPECT_EQ(b, expected);
}

TEST_F(ProzFileAssTest, StoreReplacesInPlaceOrAppends) {
  store("/a.hex", 1, 20, 1, 2, 3);
  store("/b.hex", 2, 21, 4, 5, 6);
  EXPECT_EQ(fileSize(), 552u);
  store("/a.hex", 8, 36, 7, 8, 9);
  EXPECT_EQ(fileSize(), 552u);
  lookup("/a.hex");
  EXPECT_EQ(FILEFORMAT, 8);
  EXPECT_EQ(PROZTYP, 36);
  EXPECT_EQ(FUSELOW, 7);
  EXPECT_EQ(FUSEHIGH, 8);
  EXPECT_EQ(FUSEEXT, 9);
  EXPECT_EQ(decodeProzFileAss(reinterpret_cast<const uint8_t*>(dir.read(PROZFILEASSNAME).data())).FN,
            "/a.hex");  // still the first record
  lookup("/b.hex");
  EXPECT_EQ(PROZTYP, 21);
}

TEST_F(ProzFileAssTest, LookupIsCaseSensitiveAndChangesNothingWithoutAMatch) {
  store("/img/A.hex", 1, 20, 1, 2, 3);
  lookup("/img/a.hex");
  EXPECT_EQ(AKTFILENAME, "/img/a.hex");
  EXPECT_EQ(FILEFORMAT, -99);
  EXPECT_EQ(FUSEEXT, -99);
}

TEST_F(ProzFileAssTest, NoFileMeansNoRecords) {
  lookup("/a.hex");
  EXPECT_EQ(PROZTYP, -99);
  EXPECT_FALSE(std::filesystem::exists(dir.file(PROZFILEASSNAME)));
}

TEST_F(ProzFileAssTest, PathsLongerThan250AreCutAndNeverFoundAgain) {
  const std::string longPath = "/" + std::string(260, 'x');
  store(longPath, 1, 20, 1, 2, 3);
  store(longPath, 1, 20, 1, 2, 3);
  // The path has 261 characters but only 250 are stored, so the second store finds no equal name
  // and appends: 2 * 276 = 552.
  EXPECT_EQ(fileSize(), 552u);
  lookup(longPath);
  EXPECT_EQ(PROZTYP, -99);
  const std::string b = dir.read(PROZFILEASSNAME);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 250);
  EXPECT_EQ(b.substr(1, 250), longPath.substr(0, 250));
  EXPECT_EQ(b[251], '\0');
  // Exactly 250 characters still fit.
  store(longPath.substr(0, 250), 5, 6, 7, 8, 9);
  // The 250-character path equals the name already cut to that length, so its record is replaced
  // and the size stays the same.
  EXPECT_EQ(fileSize(), 552u);
  lookup(longPath.substr(0, 250));
  EXPECT_EQ(PROZTYP, 6);
}

TEST_F(ProzFileAssTest, AnIncompleteTailIsNotARecord) {
  store("/a.hex", 1, 20, 1, 2, 3);
  std::string b = dir.read(PROZFILEASSNAME);
  TPROZFILEASS tailRec;
  tailRec.FN = "/t.hex";
  tailRec.PT = 40;
  const auto tail = encodeProzFileAss(tailRec);
  // The first 100 bytes hold the whole name "/t.hex" but end before the fields at 252, so a match
  // on the name alone would be caught here.
  b.append(reinterpret_cast<const char*>(tail.data()), 100);  // a truncated last record
  dir.write(PROZFILEASSNAME, b);
  lookup("/t.hex");
  EXPECT_EQ(PROZTYP, -99);
  // A new record takes the place of the incomplete tail.
  store("/n.hex", 2, 22, 0, 0, 0);
  // The file had 276 + 100 = 376 bytes. Writing the new record at offset 276 gives 552, whereas
  // appending it at the end would give 652.
  EXPECT_EQ(fileSize(), 552u);
  lookup("/n.hex");
  EXPECT_EQ(PROZTYP, 22);
  lookup("/a.hex");
  EXPECT_EQ(PROZTYP, 20);
}

TEST_F(ProzFileAssTest, ALengthByteAbove250NamesNoFile) {
  std::string rec(276, '\0');
  // 251 is the first length beyond the 250 bytes available for a name.
  rec[0] = static_cast<char>(251);
  rec.replace(1, 6, "/a.hex");
  dir.write(PROZFILEASSNAME, rec + rec);
  lookup("/a.hex");
  EXPECT_EQ(PROZTYP, -99);
  store("/a.hex", 1, 20, 0, 0, 0);
  EXPECT_EQ(fileSize(), 828u);  // appended after the two damaged records, which stay
  lookup("/a.hex");
  EXPECT_EQ(PROZTYP, 20);
}

TEST_F(ProzFileAssTest, AFolderInThePlaceOfTheFileNeverFailsTheCaller) {
  std::filesystem::create_directory(dir.file(PROZFILEASSNAME));
  store("/a.hex", 1, 20, 0, 0, 0);
  lookup("/a.hex");
  EXPECT_EQ(PROZTYP, -99);
  // Both store and lookup meet the folder, yet the user sees a single message.
  EXPECT_EQ(scriptedUi.messages.size(), 1u);
}

}  // namespace
}  // namespace vardo::test
