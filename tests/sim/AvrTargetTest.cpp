// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestHelpers.h"

#include <gtest/gtest.h>

namespace vardo::sim::test {
namespace {

// Exercises the simulated AVR target through the programmer's commands: programming mode, page and
// byte writes, erase, lock bits, fuses and raw ISP commands. A table of cases names the chip, the
// bytes to send and the complete answer, and one parameterised test runs each case on a fresh
// Simulator. Two plain tests then look at the target object directly, for values kept after
// programming and for the geometry that belongs to a processor number. The numbers here are
// catalogue entries, and the cases depend on whether the chip is paged and has an extended fuse.
constexpr int kMega128 = 25;  // 128 KiB, 256-byte pages, extended fuse
constexpr int kMega32 = 23;   // no extended fuse
constexpr int kAt90S8515 = 5;

// Eight rising values, the amount one page load (0xF5) takes. Distinct bytes show a wrong offset
// or a swapped word, which a constant fill would hide.
Bytes bytes8(uint8_t first) {
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(first + i));
  return b;
}

// The bytes in send go out in one exchange and expect holds the answers joined in order. Setting
// an address answers nothing, so it leaves no entry in expect.
struct AvrCase {
  const char* name;
  int processor;
  bool attached;
  Bytes send;
  Bytes expect;
};

class AvrCommandTest : public ::testing::TestWithParam<AvrCase> {};

TEST_P(AvrCommandTest, Answers) {
  Options o;
  o.processor = GetParam().processor;
  // Must be set before the Simulator is built, since the options are handed to its constructor.
  o.targetAttached = GetParam().attached;
  Simulator sim(o);
  EXPECT_EQ(sim.exchange(GetParam().send), GetParam().expect);
}

// The untouched half of a 16-byte block read: LoadWriteAndBlockRead loads at address 8 and reads
// from 0, so eight erased bytes come before the loaded ones.
const Bytes kFF8 = repeat(0xFF, 8);

// A page load answers the low byte of the sum of its data, with or without programming mode: 0x80
// to 0x87 add up to 0x41C, so 0x1C. Page write and erase answer 6, or 0xFF outside programming
// mode. Programming can only clear bits: 0x0F followed by 0xF3 leaves 0x03. Under the write lock
// the page write still answers 6 while the flash keeps 0x11, so an answer of 6 does not prove that
// data changed. Flash reads by ISP address words: word 1 is bytes 2 and 3, here 0x23 and 0x24.
INSTANTIATE_TEST_SUITE_P(
    Sim, AvrCommandTest,
    ::testing::Values(
        AvrCase{"ProgModeSynchronises", kMega128, true, {0xD0}, {0x53}},
        AvrCase{"ProgModeWithoutTarget", kMega128, false, {0xD0}, {0xFF}},
        AvrCase{"ErasedFlashReads255", kMega128, true, Bytes{0xD0} + avrAddress(0) + Bytes{0xD3}, {0x53, 0xFF}},
        AvrCase{"PageLoadAnswersChecksum", kMega128, true,
                Bytes{0xD0} + avrAddress(0) + Bytes{0xF5} + bytes8(0x80), {0x53, 0x1C}},
        AvrCase{"PageLoadAnswersChecksumWithoutProgMode", kMega128, true,
                Bytes{0xF5} + bytes8(0x80), {0x1C}},
        AvrCase{"LoadWriteAndBlockRead", kMega128, true,
                Bytes{0xD0} + avrAddress(8) + Bytes{0xF5} + bytes8(1) + Bytes{0xD8} + avrAddress(0) + Bytes{0xDF},
                Bytes{0x53, 36, 6} + kFF8 + bytes8(1)},
        AvrCase{"WritePageTakesThePageOfTheLastLoad", kMega128, true,
                Bytes{0xD0} + avrAddress(0x200) + Bytes{0xF5} + bytes8(1) + Bytes{0xD8} + avrAddress(0x200) +
                    Bytes{0xD3} + avrAddress(0) + Bytes{0xD3},
                {0x53, 36, 6, 1, 0xFF}},
        AvrCase{"ProgrammingOnlyClearsBits", kMega128, true,
                Bytes{0xD0} + avrAddress(0) + Bytes{0xF5} + repeat(0x0F, 8) + Bytes{0xD8} + avrAddress(0) +
                    Bytes{0xF5} + repeat(0xF3, 8) + Bytes{0xD8} + avrAddress(0) + Bytes{0xD3},
                {0x53, 0x78, 6, 0x98, 6, 0x03}},
        AvrCase{"ChipEraseSetsBitsAgain", kMega128, true,
                Bytes{0xD0} + avrAddress(0) + Bytes{0xF5} + repeat(0, 8) + Bytes{0xD8, 0xD2} + avrAddress(0) +
                    Bytes{0xD3},
                {0x53, 0, 6, 6, 0xFF}},
        AvrCase{"HighAddressByteReachesUpperFlash", kMega128, true,
                Bytes{0xD0} + avrAddress(0x10000) + Bytes{0xF5} + bytes8(9) + Bytes{0xD8} + avrAddress(0x10000) +
                    Bytes{0xD3} + avrAddress(0) + Bytes{0xD3},
                {0x53, 100, 6, 9, 0xFF}},
        AvrCase{"ByteWiseProgrammingReadsBack", kAt90S8515, true,
                Bytes{0xD0} + avrAddress(10) + Bytes{0xF2, 0xA5, 0xF2, 0x3C} + avrAddress(10) + Bytes{0xD3, 0xD3},
                {0x53, 0xA5, 0x3C, 0xA5, 0x3C}},
        AvrCase{"ByteWriteOnPagedChipLoadsThePageBuffer", kMega128, true,
                Bytes{0xD0} + avrAddress(10) + Bytes{0xF2, 0xA5, 0xD8} + avrAddress(10) + Bytes{0xD3},
                {0x53, 0xFF, 6, 0xA5}},
        AvrCase{"PageLoadOnAt90sWritesAtOnce", kAt90S8515, true,
                Bytes{0xD0} + avrAddress(0) + Bytes{0xF5} + bytes8(1) + avrAddress(0) + Bytes{0xD3},
                {0x53, 36, 1}},
        AvrCase{"NoProgModeNoEffect", kMega128, true,
                avrAddress(0) + Bytes{0xF5} + repeat(0, 8) + Bytes{0xD8, 0xD2, 0xD0} + avrAddress(0) + Bytes{0xD3},
                {0, 0xFF, 0xFF, 0x53, 0xFF}},
        AvrCase{"ReleaseResetEndsProgMode", kMega128, true,
                Bytes{0xD0, 0xD1} + avrAddress(0) + Bytes{0xD3, 0xD2}, {0x53, 0xFF, 0xFF}},
        AvrCase{"ReadLockGivesFFUntilErase", kMega128, true,
                Bytes{0xD0} + avrAddress(0) + Bytes{0xF5} + repeat(0x11, 8) + Bytes{0xD8} +
                    isp(0xAC, 0xE0, 0x00, 0xFC) + avrAddress(0) + Bytes{0xD3} + isp(0x58, 0x00, 0x00, 0x00) +
                    Bytes{0xD2} + avrAddress(0) + Bytes{0xD3} + isp(0x58, 0x00, 0x00, 0x00),
                {0x53, 0x88, 6, 0x00, 0xFF, 0xFC, 6, 0xFF, 0xFF}},
        AvrCase{"WriteLockKeepsReadsButStopsWrites", kMega128, true,
                Bytes{0xD0} + avrAddress(0) + Bytes{0xF5} + repeat(0x11, 8) + Bytes{0xD8} +
                    isp(0xAC, 0xE0, 0x00, 0xFE) + avrAddress(0) + Bytes{0xF5} + repeat(0x00, 8) +
                    Bytes{0xD8} + avrAddress(0) + Bytes{0xD3},
                {0x53, 0x88, 6, 0x00, 0x00, 6, 0x11}},
        AvrCase{"At90sLockCommand", kAt90S8515, true,
                Bytes{0xD0} + avrAddress(0) + Bytes{0xF2, 0x42, 0xF3, 0xFC} + avrAddress(0) + Bytes{0xD3},
                {0x53, 0x42, 6, 0xFF}},
        AvrCase{"FuseBytesWriteAndReadBack", kMega128, true,
                Bytes{0xD0} + isp(0xAC, 0xA0, 0x00, 0x3F) + isp(0xAC, 0xA8, 0x00, 0xC9) +
                    isp(0xAC, 0xA4, 0x00, 0xFD) + isp(0x50, 0x00, 0x00, 0x00) + isp(0x58, 0x08, 0x00, 0x00) +
                    isp(0x50, 0x08, 0x00, 0x00),
                {0x53, 0, 0, 0, 0x3F, 0xC9, 0xFD}},
        AvrCase{"ExtendedFuseOnlyWhereTheChipHasOne", kMega32, true,
                Bytes{0xD0} + isp(0xAC, 0xA4, 0x00, 0x00) + isp(0x50, 0x08, 0x00, 0x00), {0x53, 0, 0xFF}},
        AvrCase{"IspFlashReadByWord", kMega128, true,
                Bytes{0xD0} + avrAddress(0) + Bytes{0xF5} + bytes8(0x21) + Bytes{0xD8} +
                    isp(0x20, 0x00, 0x01, 0x00) + isp(0x28, 0x00, 0x01, 0x00),
                {0x53, 0x24, 6, 0x23, 0x24}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(AvrTargetTest, KeepsFusesAndLockForInspection) {
  Simulator sim;
  // The fuse and lock commands need programming mode, so 0xD0 goes first in the same exchange.
  // Lock value 0xFC blocks reading as well as writing, while 0xFE in the table above blocks
  // writing only.
  sim.exchange(Bytes{0xD0} + isp(0xAC, 0xA0, 0x00, 0x3F) + isp(0xAC, 0xE0, 0x00, 0xFC));
  EXPECT_EQ(sim.target().fuseLow, 0x3F);
  EXPECT_EQ(sim.target().lock, 0xFC);
  EXPECT_TRUE(sim.target().readLocked());
}

TEST(AvrTargetTest, SizeAndPageFromTheCatalogue) {
  EXPECT_EQ(AvrTarget(kMega128, true).flash.size(), 131072u);
  // Page sizes are in bytes, not in the 16-bit words that ISP commands address.
  EXPECT_EQ(AvrTarget(kMega128, true).pageBytes(), 256);
  EXPECT_EQ(AvrTarget(34, true).flash.size(), 32768u);
  EXPECT_EQ(AvrTarget(34, true).pageBytes(), 64);
  // A byte-wise chip has no page buffer to fill: a load writes at once, as
  // PageLoadOnAt90sWritesAtOnce shows.
  EXPECT_TRUE(AvrTarget(kAt90S8515, true).byteWise());
}

}  // namespace
}  // namespace vardo::sim::test
