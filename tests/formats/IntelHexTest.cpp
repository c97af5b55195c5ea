// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/IntelHex.h"

#include "buffer/MemRout.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include "ImageBufferTest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vardo::RWFiles {
namespace {

using MemRout::MEMSTARTADR;
using MemRout::MEMSTOPADR;
using MemRout::READBYTE;
using MemRout::WRITEBYTE;

// Tests reading and writing Intel HEX files through the shared image buffer. A table pairs faulty
// files with the expected message, line number and language; further tests cover accepted files,
// merging, junk and read failures. The writer tests compare exact text or load the saved file
// again and compare the image. The base fixture supplies a fresh buffer and English messages for
// each test, and save leaves out.hex in the temporary folder, where the round-trip tests pick it
// up.
class IntelHexTest : public ImageBufferTest {
 protected:
  std::string load(const std::string& content) {
    dir.write("in.hex", content);
    return LOADINTELHEX(dir.file("in.hex"));
  }
  std::string save() {
    std::string message = SAVEINTELHEX(dir.file("out.hex"));
    EXPECT_EQ(message, "");
    return dir.read("out.hex");
  }
};

// --- reading: faults -------------------------------------------------------------------------

struct FaultCase {
  const char* name;
  std::string content;
  int32_t language;
  std::string message;
};

// Combines the buffer fixture with the table, so each fault starts from an empty buffer.
class IntelHexFaults : public IntelHexTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(IntelHexFaults, ReportsFaultWithLineNumberAndClearsBuffer) {
  // Must be set before the load, because the message text is built in the language selected at
  // that time.
  CoVarStd::LANGUAGE = GetParam().language;
  EXPECT_EQ(load(GetParam().content), GetParam().message);
  EXPECT_TRUE(bufferEmpty());
  EXPECT_EQ(READBYTE(0), 255);  // the good record before the fault is gone too
}

constexpr int32_t EN = CoVarStd::ENGLISH;
constexpr int32_t DE = CoVarStd::DEUTSCH;
const std::string kGood = ":0100000055AA\n";  // 0x55 at address 0

// A checksum brings the byte sum of a record to zero modulo 256: 01 + 00 + 00 + 00 + 55 is 56, so
// AA is right and AB is a fault. In DataCutShort the count is 16, but the data gives 01, 02, a
// lone 0 and then an empty field, which is the fault. In ":1" the count field is cut short to 1
// and the empty address is reported. The longest possible record has 1 + 2 + 4 + 2 + 255 * 2 + 2 =
// 521 characters, well below the 1024 limit.
INSTANTIATE_TEST_SUITE_P(
    Table, IntelHexFaults,
    ::testing::Values(
        FaultCase{"CounterByte", kGood + ":G100000055AA\n", EN, "Counter-Byte wrong in Line : 2"},
        FaultCase{"CounterByteDe", kGood + ":G100000055AA\n", DE,
                  "Intel-hex-file Zähler-Byte nicht korrekt in Zeile : 2"},
        FaultCase{"BlanksKeptWithCrLf", ": 0100000055AA\r\n", EN, "Counter-Byte wrong in Line : 1"},
        FaultCase{"AddressWord", kGood + ":0100Z00055AA\n", EN, "Adress word wrong in Line : 2"},
        FaultCase{"AddressWordDe", ":0100Z00055AA\n", DE,
                  "Intel-hex-file Address-Wort nicht korrekt in Zeile : 1"},
        FaultCase{"TypeSix", kGood + ":0100000655A4\n", EN,
                  "Unkown code number (only 00,01,02 and 03 allowed) in Line : 2"},
        FaultCase{"TypeNotHex", ":010000x055AA\n", DE,
                  "Unbekannte Kode-Nummer (nur 00,01,02 und 03 sind erlaubt) in Zeile : 1"},
        FaultCase{"DataByte", kGood + ":020000001G11AA\n", EN, "Error in data byte   -->  Line : 2"},
        FaultCase{"DataCutShort", kGood + ":1000000001020\n", EN, "Error in data byte   -->  Line : 2"},
        FaultCase{"DataByteDe", ":020000001G11AA\n", DE, "Intel-hex-file Fehler in Daten-Byte in Zeile : 1"},
        FaultCase{"SegmentRecord", kGood + ":02000002ZZ00EC\n", EN,
                  "Error in segment record   -->  Line : 2"},
        FaultCase{"SegmentRecordDe", ":02000002ZZ00EC\n", DE,
                  "Intel-hex-file Segment-Record ist nicht korrekt in Zeile : 1"},
        FaultCase{"LinearRecord", kGood + ":02000004XY00FA\n", EN,
                  "Linear adress record wrong  -->  Line : 2"},
        FaultCase{"LinearRecordDe", ":02000004XY00FA\n", DE,
                  "Intel-hex-file Linear Adressen-Record ist nicht korrekt in Zeile : 1"},
        FaultCase{"ChecksumMissing", kGood + ":0100000055\n", EN, "Convert error in checksum  -->  Line : 2"},
        FaultCase{"ChecksumMissingDe", ":0100000055\n", DE,
                  "Konvertierungsfehler : Fehler in Prüfsumme in Zeile : 1"},
        FaultCase{"ChecksumWrong", kGood + ":0100000055AB\n", EN, "Error in checksum  -->  Line : 2"},
        FaultCase{"ChecksumWrongDe", ":0100000055AB\n", DE, "Fehler bei Prüfsummenbildung in Zeile : 1"},
        FaultCase{"SegmentChecksumWrong", kGood + ":020000021000ED\n", EN, "Error in checksum  -->  Line : 2"},
        // An end record with a count is checked, its data bytes do not enter the sum.
        FaultCase{"EndRecordWithCount", kGood + ":01000001AA00\n", EN, "Error in checksum  -->  Line : 2"},
        // Plain text and empty lines are skipped but counted.
        FaultCase{"LineSevenCountsEveryLine", "title\n\n" + kGood + "x\n\n \n:0100000055AB\n", EN,
                  "Error in checksum  -->  Line : 7"},
        FaultCase{"CountFromOneCharacterLeft", ":1\n", EN, "Adress word wrong in Line : 1"},
        // Huge count, short line: the first missing data byte is the fault.
        FaultCase{"HugeCount", ":FF00000001\n", EN, "Error in data byte   -->  Line : 1"},
        // A line longer than 1024 characters is longer than any count allows.
        FaultCase{"OverlongLineCrLf", kGood + ":FF000000" + std::string(100000, '0') + "\r\n", EN,
                  "Counter-Byte wrong in Line : 2"},
        FaultCase{"OverlongLineLf", ":FF000000" + std::string(100000, '0') + "\n:00000001FF\n", EN,
                  "Counter-Byte wrong in Line : 1"}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

TEST_F(IntelHexTest, MissingFileOrFolderLeavesBufferAsItWas) {
  // Fills addresses 5 and 6; both failed opens must leave the bytes and the range alone.
  put(5, {1, 2});
  EXPECT_EQ(LOADINTELHEX(dir.file("none.hex")), "File : " + dir.file("none.hex") + " reset error");
  EXPECT_EQ(LOADINTELHEX(dir.path()), "File : " + dir.path() + " reset error");
  EXPECT_EQ(MEMSTARTADR, 5);
  EXPECT_EQ(READBYTE(6), 2);
}

TEST_F(IntelHexTest, PlatformReadFailureEndsReadWithMessage) {
  put(5, {1, 2});
  // The open succeeds here and the first read fails, so unlike a missing file this empties the
  // buffer.
  EXPECT_EQ(LOADINTELHEX("/proc/self/mem"), "File read error in Line : 1");
  EXPECT_TRUE(bufferEmpty());
}

// --- reading: accepted files -----------------------------------------------------------------

TEST_F(IntelHexTest, LfFileDropsBlanksBetweenFields) {
  // With plain LF line ends, blanks and tabs are dropped before the fields are cut, so this reads
  // as :0401000001020304F1. The same blanks in a CR LF file are kept and shift the fields.
  EXPECT_EQ(load(":04 0100 00\t01020304 F1\n:00000001FF\n"), "");
  EXPECT_EQ(MEMSTARTADR, 0x100);
  EXPECT_EQ(MEMSTOPADR, 0x103);
  EXPECT_EQ(bytesAt(0x100, 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(IntelHexTest, SegmentAndLinearBasesAdd) {
  // The segment word 1000 counts in units of 16 and gives 0x10000. The linear word 0001 is the
  // upper half of the address and adds another 0x10000, so the second data byte lands at 0x20000.
  EXPECT_EQ(load(":020000021000EC\r\n:0100000055AA\r\n:020000040001F9\r\n:010000006699\r\n"), "");
  EXPECT_EQ(READBYTE(0x10000), 0x55);
  EXPECT_EQ(READBYTE(0x20000), 0x66);
  EXPECT_EQ(MEMSTARTADR, 0x10000);
  EXPECT_EQ(MEMSTOPADR, 0x20000);
}

TEST_F(IntelHexTest, RecordAddressCountsOnPastFFFF) {
  // The second byte goes to 0x10000; the address does not wrap to 0 within the 64 KiB block.
  EXPECT_EQ(load(":02FFFF00AABB9B\n"), "");
  EXPECT_EQ(READBYTE(0xFFFF), 0xAA);
  EXPECT_EQ(READBYTE(0x10000), 0xBB);
}

TEST_F(IntelHexTest, SkipsWhatIsNoDataRecord) {
  // Count-0 records are skipped unseen, start records (03, 05) without a checksum test, data
  // after the end record is still read, and the marker is no marker outside line 1.
  EXPECT_EQ(load("x\nA050098235634CX\n:00zzzzzzzzzz\n:0400000300000000FF\n:04000005000000000\n"
                 ":00000001FF\n:0100000055AA\n:01000100AA54\n"),
            "");
  EXPECT_EQ(bytesAt(0, 2), (std::vector<int>{0x55, 0xAA}));
  // A stop address of 1 shows that the start records put nothing into the buffer.
  EXPECT_EQ(MEMSTOPADR, 1);
}

TEST_F(IntelHexTest, AddressBeyondBufferIsTheAddressFault) {
  // Linear word 0100 gives the base 0x1000000, one above the last buffer address 0xFFFFFF. The
  // base record itself is accepted, and the fault is reported for the data record that uses it.
  EXPECT_EQ(load(":020000040100F9\n:0100000055AA\n"), "Adress word wrong in Line : 2");
  EXPECT_TRUE(bufferEmpty());
  // Linear base 0xFFFF0000 is an address far above the buffer, not a negative one.
  EXPECT_EQ(load(":02000004FFFFFC\n:0100000055AA\n"), "Adress word wrong in Line : 2");
  EXPECT_TRUE(bufferEmpty());
}

TEST_F(IntelHexTest, SurvivesJunk) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string junk;
    int len = static_cast<int>(rng() % 600);
    for (int i = 0; i < len; ++i) {
      // Mostly record-like characters so that the parser gets deep into lines.
      const char pool[] = ":0123456789ABCDEFabcdef\r\n \x00\xff";
      // About one character in four is a random byte and the rest come from the pool. sizeof pool
      // - 1 leaves out the closing NUL, while the NUL written inside the pool can be drawn.
      junk += rng() % 4 == 0 ? static_cast<char>(rng()) : pool[rng() % (sizeof pool - 1)];
    }
    std::string message = load(junk);
    // Junk without a usable record may load with an empty message, so the buffer is checked just
    // for reported faults.
    if (!message.empty()) {
      EXPECT_TRUE(bufferEmpty()) << message;
    }
  }
}

TEST_F(IntelHexTest, MergeKeepsTheBytesBeforeAFault) {
  put(0x10, {7});
  // With the flag off, loading adds to the existing image, and a fault does not clear it either.
  MemRout::CLRMEMFLG = false;
  // The count is 3 and the data fields are 11, 22 and 3G. The first two are stored before the
  // third fails, so address 2 still reads 0xFF.
  EXPECT_EQ(load(":0300000011223G99\n"), "Error in data byte   -->  Line : 1");
  MemRout::CLRMEMFLG = true;
  EXPECT_EQ(bytesAt(0, 3), (std::vector<int>{0x11, 0x22, 0xFF}));
  EXPECT_EQ(READBYTE(0x10), 7);
  EXPECT_EQ(MEMSTARTADR, 0);
  // The start moves down to 0 with the new bytes, while the older byte at 0x10 still sets the
  // stop.
  EXPECT_EQ(MEMSTOPADR, 0x10);
}

// The readers store a record as one run and the writers fetch one: runs must act exactly like
// byte-by-byte WRITEBYTE and READBYTE, at the edges of the buffer and of 32-bit addresses too.
TEST_F(IntelHexTest, RunsOfBytesActLikeSingleBytes) {
  // Snapshot of what a write can change: the range, the first data address, the change flag and
  // the cells. The defaulted operator compares these member by member.
  struct State {
    int32_t start, stop, firstData;
    bool changed;
    std::vector<int> cells;
    bool operator==(const State&) const = default;
  };
  auto state = [](int32_t adr, int32_t n) {
    std::vector<int> cells;
    // Takes two cells on either side of the run, so a write outside it shows up. The 64-bit
    // counter lets the loop pass 2147483647 without overflow, and the cast wraps it to the
    // negative addresses.
    for (int64_t a = adr - 2; a < static_cast<int64_t>(adr) + n + 2; ++a) {
      cells.push_back(READBYTE(static_cast<int32_t>(a)));
    }
    return State{MEMSTARTADR, MEMSTOPADR, MemRout::FIRSTDATADR, MemRout::DATACHANGED, cells};
  };
  // 255 is also what a gap reads as, so it stands at the start, in the middle and near the end of
  // the run, where it could affect the range or the first data address.
  const std::vector<uint8_t> bytes = {255, 255, 3, 0, 255, 9, 255, 1};
  const int32_t n = static_cast<int32_t>(bytes.size());
  // From -3 the run crosses the lower edge, from -8 it ends just below address 0, and MAXRAMMEM -
  // 3 crosses the upper limit. From 2147483647 - 4 five bytes fit and the other three wrap to
  // negative addresses.
  for (int32_t adr : {0, 100, -3, -8, -100, MemRout::MAXRAMMEM - 3, MemRout::MAXRAMMEM + 1, 2147483647 - 4}) {
    // -1 means no earlier write. For the run at 100, 50 lies before it and 103 inside it.
    for (int32_t earlierWrite : {-1, 50, 103}) {
      MemRout::CLEARMEM();
      if (earlierWrite >= 0) WRITEBYTE(earlierWrite, 0);
      for (int32_t i = 0; i < n; ++i) {
        // Adds as unsigned, because signed overflow at the top address would be undefined.
        WRITEBYTE(static_cast<int32_t>(static_cast<uint32_t>(adr) + static_cast<uint32_t>(i)), bytes[i]);
      }
      State single = state(adr, n);
      // Starts the second pass from the same state as the first, so any difference comes from
      // WRITEBYTES.
      MemRout::CLEARMEM();
      if (earlierWrite >= 0) WRITEBYTE(earlierWrite, 0);
      MemRout::WRITEBYTES(adr, bytes.data(), n);
      EXPECT_TRUE(state(adr, n) == single) << adr << " " << earlierWrite;
      // Must hold at least n bytes, which is the size of the test data.
      uint8_t fetched[8];
      MemRout::READBYTES(adr, fetched, n);
      for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(fetched[i], READBYTE(static_cast<int32_t>(static_cast<uint32_t>(adr) + static_cast<uint32_t>(i))));
      }
    }
  }
}

// --- writing ---------------------------------------------------------------------------------

TEST_F(IntelHexTest, WritesFourBytesAsOneRecord) {
  put(0x100, {1, 2, 3, 4});
  EXPECT_EQ(save(), ":0401000001020304F1\r\n:00000001FF\r\n");
}

TEST_F(IntelHexTest, WritesSingleByteAndFullRecords) {
  // save does not empty the buffer, so this byte is still part of the second file below.
  put(0, {0x55});
  EXPECT_EQ(save(), ":0100000055AA\r\n:00000001FF\r\n");
  put(0x1F, {0xFF});  // 0x01 .. 0x1E are gaps: 0xFF
  std::string text = save();
  EXPECT_EQ(text,
            ":1000000055FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" "AA\r\n"
            ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" "F0\r\n"
            ":00000001FF\r\n");
  // A full record has 1 + 2 + 4 + 2 + 16 * 2 + 2 = 43 characters before its CR LF.
  EXPECT_EQ(text.find("\r\n"), 43u);
}

TEST_F(IntelHexTest, WritesSegmentSequenceAfterBlockEnds) {
  // The two bytes span exactly two 64 KiB blocks, 0 to 0x1FFFF, with gaps written as FF in
  // between.
  put(0, {1});
  put(0x1FFFF, {2});
  std::string text = save();
  EXPECT_NE(text.find(":10FFF000" + std::string(32, 'F')), std::string::npos);
  EXPECT_NE(text.find(":020000021000EC\r\n:10000000FFFF"), std::string::npos);
  // The last record ends block 1: its segment record follows it, then the end record.
  const std::string tail =
      ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF02" "0E\r\n:020000022000DC\r\n:00000001FF\r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // Each block gives 4096 records of 45 characters with CR LF, two segment records take 17 each
  // and the end record takes 13.
  EXPECT_EQ(text.size(), 2u * 4096 * 45 + 2 * 17 + 13);
}

TEST_F(IntelHexTest, ImageAboveOneMebibyteUsesLinearRecordsAndReadsBack) {
  std::mt19937 rng(3);
  std::vector<int> data(0x30);
  for (int& b : data) b = static_cast<int>(rng() % 256);
  // The 0x30 bytes cross 0x100000 after the first 8, so the linear record has to change in the
  // middle of the data.
  put(0xFFFF8, data);
  put(0x123456, {0xAB});
  std::string text = save();
  EXPECT_EQ(text.rfind(":020000020", 0), std::string::npos);
  // The image starts at 0xFFFF8, whose upper half is 000F; 02 + 04 + 0F is 15, so the checksum is
  // EB. Linear records are used from the start of the file, even for the part below 1 MiB.
  EXPECT_EQ(text.substr(0, 17), ":02000004000FEB\r\n");
  EXPECT_NE(text.find("\r\n:020000040010EA\r\n:10000000"), std::string::npos);
  EXPECT_EQ(text.find(":02000002"), std::string::npos);
  ASSERT_EQ(LOADINTELHEX(dir.file("out.hex")), "");
  EXPECT_EQ(MEMSTARTADR, 0xFFFF8);
  EXPECT_EQ(MEMSTOPADR, 0x123456);
  EXPECT_EQ(bytesAt(0xFFFF8, 0x30), data);
  EXPECT_EQ(READBYTE(0x123456), 0xAB);
}

TEST_F(IntelHexTest, UnalignedImageAboveFirstBlockKeepsRecordsInsideBlocks) {
  // 0x1FFF5 to 0x1FFFF takes 11 bytes, hence the short 0B record. The other 3 follow a new segment
  // record and start again at offset 0000.
  put(0x1FFF5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  EXPECT_EQ(save(),
            ":020000021000EC\r\n"
            ":0BFFF5000102030405060708090A0B" "BF\r\n"
            ":020000022000DC\r\n"
            ":030000000C0D0E" "D6\r\n"
            ":00000001FF\r\n");
  ASSERT_EQ(LOADINTELHEX(dir.file("out.hex")), "");
  EXPECT_EQ(MEMSTARTADR, 0x1FFF5);
  EXPECT_EQ(MEMSTOPADR, 0x20002);
  EXPECT_EQ(READBYTE(0x20002), 14);
}

TEST_F(IntelHexTest, WriterMessages) {
  EXPECT_EQ(SAVEINTELHEX(dir.file("x.hex")), "No data in memory buffer");
  put(0, {1, 2});
  EXPECT_EQ(SAVEINTELHEX(dir.path()), "Disk not ready");
  // A missing parent folder gives the same message as a path that is itself a folder.
  EXPECT_EQ(SAVEINTELHEX(dir.file("no/such/folder.hex")), "Disk not ready");
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  put(0x3FFFF, {1});  // more than the stdio buffer holds, so the full disk is noticed
  EXPECT_EQ(SAVEINTELHEX("/dev/full"), "Schreibfehler oder Diskette voll");
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  EXPECT_EQ(SAVEINTELHEX("/dev/full"), "Disk write error or disk full");
}

TEST_F(IntelHexTest, SaveAndLoadGiveTheSameImage) {
  std::mt19937 rng(11);
  // The starts cover aligned and odd addresses and data that crosses a 64 KiB block or 1 MiB. The
  // highest one ends at 0xFDFF00 + 0x20000 = 0xFFFF00, still inside the buffer.
  for (int32_t start : {0, 0x10, 0x7, 0xFFF0, 0x2345F, 0xFFFFF, 0xFDFF00}) {
    MemRout::CLEARMEM();
    std::vector<int> data(700);
    for (int& b : data) b = static_cast<int>(rng() % 256);
    put(start, data);
    put(start + 0x20000, {0x42});  // a long gap
    save();
    ASSERT_EQ(LOADINTELHEX(dir.file("out.hex")), "") << start;
    EXPECT_EQ(MEMSTARTADR, start);
    EXPECT_EQ(MEMSTOPADR, start + 0x20000);
    EXPECT_EQ(bytesAt(start, 700), data) << start;
    // The last gap cell before the far byte must come back as 0xFF.
    EXPECT_EQ(READBYTE(start + 0x1FFFF), 0xFF);
    EXPECT_EQ(READBYTE(start + 0x20000), 0x42);
  }
}

}  // namespace
}  // namespace vardo::RWFiles
