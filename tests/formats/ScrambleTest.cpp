// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Scramble.h"

#include "buffer/MemRout.h"
#include "formats/IntelHex.h"
#include "settings/CoVarStd.h"
#include "support/ScriptedUi.h"

#include "ImageBufferTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vardo::RWFiles {
namespace {

using MemRout::MEMSTARTADR;
using MemRout::MEMSTOPADR;
using MemRout::READBYTE;
using MemRout::WRITEBYTE;

using ScrambleTest = ImageBufferTest;

// Tests scrambled Intel HEX from the key table up to whole files. The scrambler writes a marker
// line and then the input lines, changed by a key stream; LOADINTELHEX sees the marker, undoes the
// change and parses the records as usual. Both directions must begin at scrambleStartIndex and
// carry the index on from line to line, or the text after the first difference is lost. The image
// passes through the shared buffer, which is compared before and after.
TEST_F(ScrambleTest, KeyTableHoldsSixBitValuesThatVary) {
  const ScrambleKeyTable& CA = scrambleKeyTable();
  EXPECT_TRUE(std::all_of(CA.begin(), CA.end(), [](uint8_t k) { return k < 64; }));
  // With all values below 64, 64 different ones mean that each value from 0 to 63 occurs.
  EXPECT_EQ(std::set<uint8_t>(CA.begin(), CA.end()).size(), 64u);
  EXPECT_GE(scrambleStartIndex(), 0);
  EXPECT_LT(scrambleStartIndex(), 4096);
}

TEST_F(ScrambleTest, KeyStreamRunsOnAcrossLinesAndWraps) {
  std::string a(3000, 'x');
  std::string b(3000, 'y');
  int32_t CC = scrambleStartIndex();
  scrambleLine(a, CC);
  scrambleLine(b, CC);
  // The index moves one step per character and wraps at 4096, so 6000 steps from index 0 would end
  // at 1904.
  EXPECT_EQ(CC, (scrambleStartIndex() + 6000) % 4096);
  CC = scrambleStartIndex();
  // The lines must be taken in the order they were scrambled, since the second starts at the index
  // the first one left.
  descrambleLine(a, CC);
  descrambleLine(b, CC);
  EXPECT_EQ(a, std::string(3000, 'x'));
  EXPECT_EQ(b, std::string(3000, 'y'));
}

TEST_F(ScrambleTest, ScrambledFileLoadsAsTheSameImage) {
  std::mt19937 rng(17);
  // The 3000 bytes run from 0xFFF0 to 0x10BA7, so the file has to carry addresses beyond 64 KiB.
  for (int i = 0; i < 3000; ++i) WRITEBYTE(0xFFF0 + i, static_cast<int>(rng() % 256));
  ASSERT_EQ(SAVEINTELHEX(dir.file("plain.hex")), "");
  std::vector<int> original = image();
  ASSERT_EQ(scrambleIntelHexFile(dir.file("plain.hex"), dir.file("s.hex")), "");
  std::string scrambled = dir.read("s.hex");
  EXPECT_EQ(scrambled.rfind("A050098235634CX\r\n", 0), 0u);
  EXPECT_EQ(scrambled.find(":10"), std::string::npos);  // the records are no longer readable
  // Without this, the old image could pass for the loaded one.
  MemRout::CLEARMEM();
  ASSERT_EQ(LOADINTELHEX(dir.file("s.hex")), "");
  EXPECT_EQ(MEMSTARTADR, 0xFFF0);
  EXPECT_EQ(image(), original);
}

TEST_F(ScrambleTest, ScramblerReadsItsInputAsTheReaderDoes) {
  // LF line ends with blanks inside records (the reader drops them), short lines, plain text.
  dir.write("plain.hex", "hello world\n:04 0100 00 01020304 F1\n\nab\n:00000001FF\n");
  ASSERT_EQ(scrambleIntelHexFile(dir.file("plain.hex"), dir.file("s.hex")), "");
  ASSERT_EQ(LOADINTELHEX(dir.file("s.hex")), "");
  EXPECT_EQ(MEMSTARTADR, 0x100);
  EXPECT_EQ(image(), (std::vector<int>{1, 2, 3, 4}));
  // Lines of up to three characters stay as they are.
  EXPECT_NE(dir.read("s.hex").find("\r\n\r\nab\r\n"), std::string::npos);
}

TEST_F(ScrambleTest, FaultsInScrambledFilesCountTheMarkerLine) {
  dir.write("plain.hex", ":0100000055AA\n:0100000055AB\n");
  ASSERT_EQ(scrambleIntelHexFile(dir.file("plain.hex"), dir.file("s.hex")), "");
  EXPECT_EQ(LOADINTELHEX(dir.file("s.hex")), "Error in checksum  -->  Line : 3");
}

TEST_F(ScrambleTest, DescrambledCharacterBelowZeroFailsTheRecord) {
  dir.write("plain.hex", ":0100000055AA\r\n");
  ASSERT_EQ(scrambleIntelHexFile(dir.file("plain.hex"), dir.file("s.hex")), "");
  std::string scrambled = dir.read("s.hex");
  // A character code below its key (no scrambler writes one) in the count field: it wraps to a
  // code that is no hexadecimal digit.
  scrambled[std::string("A050098235634CX\r\n").size() + 1] = '\0';
  dir.write("s.hex", scrambled);
  EXPECT_EQ(LOADINTELHEX(dir.file("s.hex")), "Counter-Byte wrong in Line : 2");
  // The failed record also leaves the buffer empty.
  EXPECT_GT(MEMSTARTADR, MEMSTOPADR);
}

TEST_F(ScrambleTest, ScramblerRefusals) {
  EXPECT_NE(scrambleIntelHexFile(dir.file("none.hex"), dir.file("s.hex")), "");
  dir.write("s0.hex", "A050098235634CX\r\n:00000001FF\r\n");
  // The input already begins with the marker line, so scrambling it a second time is refused.
  EXPECT_NE(scrambleIntelHexFile(dir.file("s0.hex"), dir.file("s.hex")), "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("s.hex")));  // nothing half-written stays
  dir.write("plain.hex", ":0100000055AA\r\n");
  EXPECT_NE(scrambleIntelHexFile(dir.file("plain.hex"), dir.path()), "");
  // Here the input is valid and the fault lies in writing the output.
  EXPECT_NE(scrambleIntelHexFile(dir.file("plain.hex"), "/dev/full"), "");
}

}  // namespace
}  // namespace vardo::RWFiles
