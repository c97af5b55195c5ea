// SPDX-License-Identifier: GPL-3.0-or-later
#include "buffer/MemRout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardo::MemRout {
namespace {

using Bytes = std::vector<int>;

// Runs GETDATAINFO over small images built by hand and checks the fields it fills. The fields are
// namespace-wide state that INITMEMROUT clears only in part: FILEINFO, MAINVERSNR and SIGTYP
// outlive it. So resetState runs before and after each test, and INITMEMROUT then gives the empty,
// erased buffer that the helpers write into.
class DataInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetState();
    INITMEMROUT();
  }
  void TearDown() override { resetState(); }

  static void put(int32_t adr, const Bytes& bytes) {
    for (int b : bytes) WRITEBYTE(adr++, b);
  }
  // The cast matters where char is signed: WRITEBYTE stores nothing for a negative value, so a
  // character above 0x7F would be lost without it.
  static void putText(int32_t adr, const std::string& s) {
    for (char c : s) WRITEBYTE(adr++, static_cast<unsigned char>(c));
  }
  // A version 7 block with its marker at p, the title and its zero behind it.
  static void putVersion7(int32_t p, int minor, int baud, int page, const std::string& title) {
    // Eight bytes precede the marker, so p must be at least 8 for all of them to be stored.
    // Relative to p, the erase time is at -6, the programming time at -5, the page code at -4, the
    // baud code at -3, the minor version at -2 and GTYPNR at -1.
    put(p - 8, {0, 0, 30, 12, page, baud, minor, 0x41});
    put(p, {0xA5, 0x55, 0x07, 2, 25, 0xE2, 0xD9, 0xFD});
    putText(p + 8, title);
    put(p + 8 + static_cast<int32_t>(title.size()), {0});
  }
};

// The bytes at 0 and 0x200 put the marker well inside the image range. The title fills 0x108 to
// 0x10D and its zero is at 0x10E. FILEINFO is the bare title padded with blanks to 20 characters,
// while DATAINFO adds the version, major 2 and minor 5.
TEST_F(DataInfoTest, Version7BlockFillsEveryField) {
  put(0, {0x0C, 0x94});
  putVersion7(0x100, 5, 4, 8, "ABCDEF");
  put(0x200, {0});
  GETDATAINFO();
  EXPECT_EQ(SIGTYP, 7);
  EXPECT_EQ(ADRSIGNATUR, 0x100);
  EXPECT_EQ(DATAINFO, "ABCDEF  <Vers.: 2.5 >");
  EXPECT_EQ(FILEINFO, "ABCDEF              ");
  EXPECT_EQ(MAINVERSNR, 2);
  EXPECT_EQ(APPVERSNR, 2);
  EXPECT_EQ(PROZNUMMER, 25);
  EXPECT_EQ(APPCPUNR, 25);
  EXPECT_EQ(PROZFUSEL, 0xE2);
  EXPECT_EQ(PROZFUSEH, 0xD9);
  EXPECT_EQ(PROZFUSEE, 0xFD);
  EXPECT_EQ(GTYPNR, 0x41);
  EXPECT_EQ(APPVERSMIN, 5);
  EXPECT_EQ(APPBAUDRATE, 4);
  EXPECT_EQ(APPPAGELEN, 8);
  EXPECT_EQ(APPPGPRGTI, 12);
  EXPECT_EQ(APPERASETI, 30);
}

TEST_F(DataInfoTest, Version7WithoutMinorShowsMajorOnly) {
  put(0, {1});
  putVersion7(0x100, 0, 1, 0, "ABCDEF");
  put(0x200, {0});
  GETDATAINFO();
  EXPECT_EQ(DATAINFO, "ABCDEF  <Vers.: 2 >");
  EXPECT_EQ(APPPGPRGTI, 12);  // baud rate code 1 keeps the parameters
}

// Baud code and page code are both 0 here, which makes GETDATAINFO report both times as 0 although
// the block holds 12 and 30. GTYPNR does not depend on these codes and is still read.
TEST_F(DataInfoTest, Version7WithoutParametersDropsTheTimes) {
  put(0, {1});
  putVersion7(0x100, 0, 0, 0, "T");
  put(0x200, {0});
  GETDATAINFO();
  EXPECT_EQ(APPPGPRGTI, 0);
  EXPECT_EQ(APPERASETI, 0);
  EXPECT_EQ(GTYPNR, 0x41);
}

// Version 6 has no fixed title offset. Code 5 is followed by one fuse, so the title starts at
// marker + 6; code 20 is followed by three, so it starts at marker + 8. The CPU number follows the
// title's zero: 0x4E in the first case, 0x50 in the second.
TEST_F(DataInfoTest, Version6ReadsOneOrThreeFusesByProcessorCode) {
  struct Case {
    int proz;
    int fuseH, fuseE;
    int cpu;
  };
  for (const Case& c : {Case{5, 0, 0, 0x77}, Case{20, 0xD9, 0xFF, 0x77}}) {
    SCOPED_TRACE(c.proz);
    // Without this, the second case would start with the bytes and numbers of the first.
    INITMEMROUT();
    put(0, {1});
    put(0x40, {0xA5, 0x55, 0x06, 3, c.proz, 0xE1});
    if (c.proz >= 20) {
      put(0x46, {0xD9, 0xFF});
      putText(0x48, "Fixture");
      put(0x4F, {0, 0x77});
    } else {
      putText(0x46, "Fixture");
      put(0x4D, {0, 0x77});
    }
    put(0x60, {0});
    GETDATAINFO();
    EXPECT_EQ(SIGTYP, 6);
    EXPECT_EQ(PROZNUMMER, c.proz);
    EXPECT_EQ(PROZFUSEL, 0xE1);
    EXPECT_EQ(PROZFUSEH, c.fuseH);
    EXPECT_EQ(PROZFUSEE, c.fuseE);
    EXPECT_EQ(APPCPUNR, c.cpu);
    EXPECT_EQ(DATAINFO, "Fixture  <Vers.: 3 >");
    EXPECT_EQ(FILEINFO, "Fixture             ");
    EXPECT_EQ(MAINVERSNR, 3);
    EXPECT_EQ(APPVERSNR, 3);
    EXPECT_EQ(GTYPNR, 0);
    EXPECT_EQ(ADRSIGNATUR, 0);
    EXPECT_EQ(APPPAGELEN, 0);
  }
}

// FILEINFO and MAINVERSNR get values beforehand to show that a version 5 block leaves them alone.
// INITMEMROUT leaves PROZNUMMER and APPVERSNR at 0, so the -1 in both comes from GETDATAINFO.
TEST_F(DataInfoTest, Version5SetsOnlyTheDisplayText) {
  FILEINFO = "old";
  MAINVERSNR = 9;
  put(0, {1});
  put(0x10, {0xA5, 0x55, 0x05, 4});
  putText(0x14, "Old image");
  put(0x1D, {0, 0});
  GETDATAINFO();
  EXPECT_EQ(SIGTYP, 5);
  EXPECT_EQ(DATAINFO, "Old image  <Vers.: 4 >");
  EXPECT_EQ(FILEINFO, "old");
  EXPECT_EQ(MAINVERSNR, 9);
  EXPECT_EQ(PROZNUMMER, -1);
  EXPECT_EQ(APPVERSNR, -1);
}

TEST_F(DataInfoTest, MarkerAtTheImageStartIsNeverExamined) {
  putVersion7(0x100, 1, 0, 0, "AT");
  put(0x180, {0});
  // Has to follow the writes, because putVersion7 has already moved MEMSTARTADR down to 0xF8.
  MEMSTARTADR = 0x100;  // the block's reserved bytes below the marker are outside the image
  GETDATAINFO();
  EXPECT_EQ(SIGTYP, 0);
  EXPECT_EQ(DATAINFO, "");

  INITMEMROUT();
  put(0xFF, {0});
  // This time MEMSTARTADR stays at 0xF8, eight addresses below the marker, so the same block is
  // found.
  putVersion7(0x100, 1, 0, 0, "AT");
  put(0x180, {0});
  GETDATAINFO();
  EXPECT_EQ(SIGTYP, 7);
  EXPECT_EQ(DATAINFO, "AT  <Vers.: 2.1 >");
}

// The marker bytes alone do not end the search: version 8 at 0x10 is passed over, and the version
// 5 block at 0x20 supplies the result.
TEST_F(DataInfoTest, UnknownVersionIsNoBlockAndTheSearchGoesOn) {
  put(0, {1});
  put(0x10, {0xA5, 0x55, 0x08, 1, 2, 3});
  put(0x20, {0xA5, 0x55, 0x05, 6});
  putText(0x24, "Five");
  put(0x28, {0, 0});
  GETDATAINFO();
  EXPECT_EQ(SIGTYP, 5);
  EXPECT_EQ(DATAINFO, "Five  <Vers.: 6 >");
}

// Shows which fields survive a second image that has no block. FILEINFO, MAINVERSNR and SIGTYP
// keep the values of the first image, so SIGTYP 7 does not prove that the current image has a
// block. DATAINFO is emptied, and the processor, fuse and application version numbers become -1.
TEST_F(DataInfoTest, ImageWithoutBlockKeepsTheOldTitleAndVersion) {
  put(0, {1});
  putVersion7(0x100, 5, 4, 8, "ABCDEF");
  put(0x200, {0});
  GETDATAINFO();
  INITMEMROUT();
  put(0, {1, 2, 3, 4});
  GETDATAINFO();
  EXPECT_EQ(FILEINFO, "ABCDEF              ");
  EXPECT_EQ(MAINVERSNR, 2);
  EXPECT_EQ(SIGTYP, 7);
  EXPECT_EQ(DATAINFO, "");
  EXPECT_EQ(PROZNUMMER, -1);
  EXPECT_EQ(PROZFUSEL, -1);
  EXPECT_EQ(GTYPNR, -1);
  EXPECT_EQ(APPVERSNR, -1);
  EXPECT_EQ(APPCPUNR, -1);
  EXPECT_EQ(APPERASETI, 0);
  EXPECT_EQ(ADRSIGNATUR, 0);
}

// The block gives APPVERSNR 2, MAINVERSNR 2 and GTYPNR 0x41, and the separate markers replace all
// three. The byte after A5 AA 55 is the application version; after A5 AA 56 the main version is at
// offset 6 and GTYPNR at offset 7. PROZNUMMER keeps the block's 25.
TEST_F(DataInfoTest, VersionMarkersOverrideTheBlock) {
  put(0, {1});
  putVersion7(0x100, 5, 4, 8, "ABCDEF");
  put(0x300, {0xA5, 0xAA, 0x55, 17});
  put(0x400, {0xA5, 0xAA, 0x56, 0, 0, 0, 33, 0x52});
  put(0x410, {0xA5, 0xAA, 0x56, 0, 0, 0, 44, 0x53});  // only the first hit counts
  put(0x500, {0});
  GETDATAINFO();
  EXPECT_EQ(APPVERSNR, 17);
  EXPECT_EQ(MAINVERSNR, 33);
  EXPECT_EQ(GTYPNR, 0x52);
  EXPECT_EQ(PROZNUMMER, 25);
}

TEST_F(DataInfoTest, VersionMarkersWithoutBlock) {
  put(0, {0xA5, 0xAA, 0x55, 17});  // looked for from address 1 only
  put(0x10, {0xA5, 0xAA, 0x56, 0, 0, 0, 33, 0x52, 0});
  GETDATAINFO();
  EXPECT_EQ(APPVERSNR, -1);
  EXPECT_EQ(MAINVERSNR, 33);
  EXPECT_EQ(GTYPNR, 0x52);
  EXPECT_EQ(SIGTYP, 0);
}

// The title starts at 0x14 and MEMSTOPADR is 0x17. The byte at the end address is not taken into
// the title, so only 0x14 to 0x16 are read.
TEST_F(DataInfoTest, TitleStopsBeforeTheImageEnd) {
  put(0, {1});
  put(0x10, {0xA5, 0x55, 0x05, 1});
  putText(0x14, "ABCD");  // no zero: the image ends on the D
  GETDATAINFO();
  EXPECT_EQ(DATAINFO, "ABC  <Vers.: 1 >");
}

// The CPU number at 0x143 is found only if reading goes on to the zero at 0x142, past the part
// that is kept. DATAINFO holds at most 255 characters, so the version text is cut off too.
TEST_F(DataInfoTest, LongTitleIsCutButReadToItsZero) {
  put(0, {1});
  put(0x10, {0xA5, 0x55, 0x06, 1, 5, 0xE1});
  putText(0x16, std::string(300, 'x'));
  put(0x16 + 300, {0, 0x66, 0});
  GETDATAINFO();
  EXPECT_EQ(APPCPUNR, 0x66);
  EXPECT_EQ(DATAINFO.size(), 255u);
  EXPECT_EQ(DATAINFO, std::string(255, 'x'));
  EXPECT_EQ(FILEINFO, std::string(20, 'x'));
}

// The two outer writes store nothing but stretch the range over every int32_t value, so stop minus
// start no longer fits in 32 signed bits. The search must still end and find the block at 0x20.
TEST_F(DataInfoTest, HugeRangeFromWidenedAddressesIsSafe) {
  WRITEBYTE(-2147483647 - 1, 0);
  WRITEBYTE(2147483647, 0);
  put(0x20, {0xA5, 0x55, 0x07, 1, 2, 3, 4, 5});
  putText(0x28, "Z");
  WRITEBYTE(0x29, 0);
  WRITEBYTE(MAXRAMMEM - 1, 0xA5);
  WRITEBYTE(MAXRAMMEM, 0x55);  // a marker cut by the end of the buffer
  GETDATAINFO();
  EXPECT_EQ(SIGTYP, 7);
  EXPECT_EQ(ADRSIGNATUR, 0x20);
  EXPECT_EQ(DATAINFO, "Z  <Vers.: 1.255 >");  // erased cells below the marker: minor 255
}

TEST_F(DataInfoTest, BlockCutByTheEndOfTheBuffer) {
  WRITEBYTE(0, 1);
  // The twelve bytes end exactly at MAXRAMMEM: the marker starts at MAXRAMMEM - 3 and the major
  // version 9 takes the last cell. The processor code and title would lie beyond it and read as 0,
  // which gives PROZNUMMER 0 and an empty title.
  put(MAXRAMMEM - 11, {0, 0, 0, 0, 0, 0, 0, 0, 0xA5, 0x55, 0x07, 9});
  WRITEBYTE(2147483647, 0);  // range far beyond the buffer: the fields there read 0
  GETDATAINFO();
  EXPECT_EQ(SIGTYP, 7);
  EXPECT_EQ(MAINVERSNR, 9);
  EXPECT_EQ(PROZNUMMER, 0);
  EXPECT_EQ(DATAINFO, "  <Vers.: 9 >");
}

}  // namespace
}  // namespace vardo::MemRout
