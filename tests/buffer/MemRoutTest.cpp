// SPDX-License-Identifier: GPL-3.0-or-later
#include "buffer/MemRout.h"

#include <gtest/gtest.h>

namespace vardo::MemRout {
namespace {

// Checks the buffer's reads, writes and clears and the state variables that go with them. All of
// that is global, so resetState first restores the values of a fresh process and INITMEMROUT then
// makes the buffer empty and erased.
class MemRoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetState();
    INITMEMROUT();
  }
  void TearDown() override { resetState(); }
};

// Uses plain TEST because the fixture would already have called INITMEMROUT. Until that call the
// cells read 0, although the fill value DEFMEMDAT is already 255.
TEST(MemRoutStart, StartOfProcessValuesUntilInit) {
  resetState();
  EXPECT_EQ(MEMSTARTADR, 0);
  EXPECT_EQ(MEMSTOPADR, 0);
  EXPECT_EQ(READBYTE(0), 0);
  EXPECT_EQ(PROZNUMMER, -1);
  EXPECT_EQ(APPERASETI, -1);
  EXPECT_EQ(DEFMEMDAT, 255);
  EXPECT_TRUE(CLRMEMFLG);
  EXPECT_EQ(DATAINFO, "");
}

// An empty image has its start above its stop, so the first write at an ordinary address sets both
// ends. The numbers go from -1 to 0 here.
TEST_F(MemRoutTest, InitGivesAnEmptyErasedBuffer) {
  EXPECT_EQ(MEMSTARTADR, 2147483647);
  EXPECT_EQ(MEMSTOPADR, 0);
  EXPECT_EQ(FIRSTDATADR, 2147483647);
  EXPECT_EQ(READBYTE(0), 255);
  EXPECT_EQ(READBYTE(MAXRAMMEM), 255);
  EXPECT_FALSE(DATACHANGED);
  EXPECT_EQ(PROZNUMMER, 0);
  EXPECT_EQ(APPVERSNR, 0);
}

TEST_F(MemRoutTest, ReadOutsideTheWindowGivesZero) {
  // Starts at 99 so that the 0 afterwards must have been written by READBYTE.
  int32_t b = 99;
  READBYTE(-1, b);
  EXPECT_EQ(b, 0);
  READBYTE(16777216, b);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(READBYTE(-2147483647 - 1), 0);
  EXPECT_EQ(READBYTE(2147483647), 0);
}

TEST_F(MemRoutTest, ErasedValueWidensRangeButNotFirstData) {
  WRITEBYTE(10, 255);
  EXPECT_EQ(MEMSTARTADR, 10);
  EXPECT_EQ(MEMSTOPADR, 10);
  EXPECT_EQ(FIRSTDATADR, 2147483647);
  EXPECT_TRUE(DATACHANGED);
  WRITEBYTE(20, 0);
  EXPECT_EQ(FIRSTDATADR, 20);
  EXPECT_EQ(MEMSTOPADR, 20);
  // FIRSTDATADR is the lowest address holding something other than 255, not the first one written:
  // it falls from 20 to 15.
  WRITEBYTE(15, 7);
  EXPECT_EQ(FIRSTDATADR, 15);
  EXPECT_EQ(MEMSTARTADR, 10);
  EXPECT_EQ(READBYTE(15), 7);
}

// The range is widened even when the address or the value is refused. DATACHANGED and FIRSTDATADR
// follow stored bytes only, so both stay untouched until the write at MAXRAMMEM.
TEST_F(MemRoutTest, OutOfWindowAddressOrValueWidensRangeWithoutStoring) {
  WRITEBYTE(16777216, 1);
  EXPECT_EQ(MEMSTOPADR, 16777216);
  EXPECT_EQ(MEMSTARTADR, 16777216);
  EXPECT_FALSE(DATACHANGED);
  EXPECT_EQ(FIRSTDATADR, 2147483647);

  WRITEBYTE(5, 256);
  EXPECT_EQ(MEMSTARTADR, 5);
  EXPECT_EQ(READBYTE(5), 255);
  WRITEBYTE(3, -1);
  EXPECT_EQ(MEMSTARTADR, 3);
  EXPECT_EQ(READBYTE(3), 255);
  WRITEBYTE(-100, 1);
  EXPECT_EQ(MEMSTARTADR, -100);
  EXPECT_FALSE(DATACHANGED);

  WRITEBYTE(MAXRAMMEM, 0x42);
  EXPECT_EQ(READBYTE(MAXRAMMEM), 0x42);
  EXPECT_TRUE(DATACHANGED);
}

TEST_F(MemRoutTest, ClearIsVoidWhileMerging) {
  WRITEBYTE(100, 1);
  GTYPNR = 9;
  CLRMEMFLG = false;
  CLEARMEM();
  EXPECT_EQ(READBYTE(100), 1);
  EXPECT_EQ(MEMSTARTADR, 100);
  EXPECT_TRUE(DATACHANGED);
  EXPECT_EQ(GTYPNR, 9);
  // A merged file overwrites only where it overlaps; the range grows to cover both.
  WRITEBYTE(200, 2);
  WRITEBYTE(100, 3);
  CLRMEMFLG = true;
  EXPECT_EQ(MEMSTARTADR, 100);
  EXPECT_EQ(MEMSTOPADR, 200);
  EXPECT_EQ(READBYTE(100), 3);
  // Address 150 lies inside the merged range but was never written, so it still reads as erased.
  EXPECT_EQ(READBYTE(150), 255);
}

TEST_F(MemRoutTest, ClearResetsNumbersButKeepsTextsAndVersion) {
  WRITEBYTE(1, 2);
  PROZNUMMER = 25;
  APPPAGELEN = 4;
  MAINVERSNR = 3;
  SIGTYP = 7;
  ADRSIGNATUR = 1234;
  DATAINFO = "Title  <Vers.: 3 >";
  FILEINFO = "Title               ";
  CLEARMEM();
  EXPECT_EQ(PROZNUMMER, 0);
  EXPECT_EQ(APPPAGELEN, 0);
  EXPECT_EQ(MAINVERSNR, 3);
  EXPECT_EQ(SIGTYP, 7);
  EXPECT_EQ(ADRSIGNATUR, 1234);
  EXPECT_EQ(DATAINFO, "Title  <Vers.: 3 >");
  EXPECT_EQ(FILEINFO, "Title               ");
  EXPECT_EQ(READBYTE(1), 255);
  EXPECT_FALSE(DATACHANGED);
}

// INITMEMROUT clears even though merging was on, and it fills with 255 although DEFMEMDAT had been
// set to 0.
TEST_F(MemRoutTest, InitRestoresClearingAndDefaults) {
  CLRMEMFLG = false;
  DEFMEMDAT = 0;
  WRITEBYTE(4, 4);
  INITMEMROUT();
  EXPECT_TRUE(CLRMEMFLG);
  EXPECT_EQ(READBYTE(4), 255);
  EXPECT_EQ(MEMSTARTADR, 2147483647);
}

// A clear rewrites only what was stored since the last one; the buffer must still come out as if
// every cell had been filled: after single bytes, runs, a merge, and a change of the fill value.
TEST_F(MemRoutTest, ClearLeavesEveryCellErasedWhateverWasStored) {
  // Compares the array directly, including the cell at MAXRAMMEM, and gives one result instead of
  // one expectation per cell.
  auto everyCellIs = [](uint8_t v) {
    for (int32_t a = 0; a <= MAXRAMMEM; ++a) {
      if (DATARY[a] != v) return false;
    }
    return true;
  };
  const uint8_t run[] = {1, 2, 3, 4};
  WRITEBYTE(0, 0);
  WRITEBYTE(MAXRAMMEM, 0);
  WRITEBYTES(0x800000, run, 4);
  WRITEBYTES(MAXRAMMEM - 1, run, 4);  // partly beyond the window
  CLEARMEM();
  EXPECT_TRUE(everyCellIs(255));
  CLRMEMFLG = false;  // merging: the clear is void, the stores add up
  WRITEBYTE(10, 1);
  CLEARMEM();
  WRITEBYTE(0x123456, 2);
  CLRMEMFLG = true;
  EXPECT_EQ(READBYTE(10), 1);
  CLEARMEM();
  EXPECT_TRUE(everyCellIs(255));
  WRITEBYTE(20, 0);
  // Only cell 20 was stored since the last clear, yet all cells must change to 0. With a new fill
  // value, rewriting just the stored cells would leave the others at 255.
  DEFMEMDAT = 0;
  CLEARMEM();
  EXPECT_TRUE(everyCellIs(0));
  DEFMEMDAT = 255;
  CLEARMEM();
  EXPECT_TRUE(everyCellIs(255));
  resetState();
  EXPECT_TRUE(everyCellIs(0));
}

}  // namespace
}  // namespace vardo::MemRout
