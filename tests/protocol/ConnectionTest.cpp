// SPDX-License-Identifier: GPL-3.0-or-later
// Synchronisation, identification and the AVR commands, byte for byte on a recording link.
#include "RecordingLink.h"

#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardo::test {
namespace {

using namespace progrout;
using ::testing::ElementsAreArray;

// One identification attempt as the PC sends it.
const std::vector<uint8_t> kAttempt =
    bytes({0xC0, 0xC0, 0xC0, 0xC0, 0xAA, 0x55, 0x5A, 0xA5, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC1});

// The attempts follow each other with nothing between them, so attempts(3) is 42 bytes: three
// times the 14-byte pattern.
std::vector<uint8_t> attempts(int n) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.insert(v.end(), kAttempt.begin(), kAttempt.end());
  return v;
}

// The left operand is taken by value and extended, so an expectation such as lowHigh can be
// extended for one comparison and still be used as it was.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ConnectionTest : public ProtocolTest {
 protected:
  // A programmer that identifies from the `answerFrom`-th identify on and reports `versions`.
  void programmer(int answerFrom, std::vector<int> versions, int identity = VARDO) {
    // The script outlives this call, so the arguments are captured by value. The identify count
    // lives in the fixture instead: a test that installs a second script has to set identifies_
    // back to 0 first.
    wire.onByte = [this, answerFrom, versions, identity](uint8_t b, size_t) {
      if (b == 0xC1 && ++identifies_ >= answerFrom) wire.answer({identity});
      if (b == 0xC2) wire.answer(versions);
    };
  }
  int identifies_ = 0;
};

TEST_F(ConnectionTest, SynchronisesIdentifiesAndReadsTheVersionData) {
  programmer(1, {30, 2, 1, 4});
  EXPECT_TRUE(TESTPROGRAMMERREADY());
  EXPECT_THAT(sent(), ElementsAreArray(attempts(1) + bytes({0xC2})));
  EXPECT_EQ(PROGRTYP, 164);
  EXPECT_EQ(PGVERS, 30);
  EXPECT_EQ(PGBLVERS, 2);
  EXPECT_EQ(FLASHCODE, 1);
  EXPECT_EQ(PGFILEANZ, 4);
  // Input is dropped before the pattern and again right before the identify.
  EXPECT_EQ(wire.purges, 2);
}

TEST_F(ConnectionTest, IdentifiedOnTheThirdAttemptSendsThePatternThreeTimes) {
  programmer(3, {30, 2, 1, 16});
  EXPECT_TRUE(INITPROGRAMMER());
  EXPECT_THAT(sent(), ElementsAreArray(attempts(3) + bytes({0xC2})));
  EXPECT_EQ(PGVERS, 30);
  EXPECT_EQ(PGFILEANZ, 16);
}

TEST_F(ConnectionTest, SlotCountOtherThanFourBecomesSixteen) {
  struct Case {
    std::vector<int> versions;
    int pgvers, pgblvers, flashcode, slots;
  };
  // Answers that never come leave -1 in their field, yet the call succeeds. With three answers
  // only the slot count is missing and becomes 16; with none, the three version fields are all -1.
  // A slot count of 5 becomes 16 as well.
  for (const Case& c : {Case{{30, 2, 38, 16}, 30, 2, 38, 16}, Case{{30, 2, 38, 5}, 30, 2, 38, 16},
                        Case{{30, 2, 38}, 30, 2, 38, 16}, Case{{}, -1, -1, -1, 16}}) {
    identifies_ = 0;
    programmer(1, c.versions);
    wire.input.clear();
    EXPECT_TRUE(TESTPROGRAMMERREADY());
    EXPECT_EQ(PGVERS, c.pgvers);
    EXPECT_EQ(PGBLVERS, c.pgblvers);
    EXPECT_EQ(FLASHCODE, c.flashcode);
    EXPECT_EQ(PGFILEANZ, c.slots);
  }
}

TEST_F(ConnectionTest, AfterFourSilentAttemptsTheBootloaderProbeAnswersTen) {
  // The identify byte 0xC1 stays unanswered here, so all four attempts run out before 0xF1 is
  // sent. The answer 10 gives type 165 without a version query: no 0xC2 goes out, and the slot
  // count and flash code take the fixed values 16 and 0.
  wire.onByte = [this](uint8_t b, size_t) {
    if (b == 0xF1) wire.answer({10});
  };
  EXPECT_TRUE(TESTPROGRAMMERREADY());
  EXPECT_THAT(sent(), ElementsAreArray(attempts(4) + bytes({0xF1})));
  EXPECT_EQ(PROGRTYP, 165);
  EXPECT_EQ(PGFILEANZ, 16);
  EXPECT_EQ(FLASHCODE, 0);
}

TEST_F(ConnectionTest, NoProgrammerFailsWithinTheStatedWaits) {
  const int64_t start = clock.now;
  EXPECT_FALSE(TESTPROGRAMMERREADY());
  // Four attempts of 10 + 10 ms pauses and a 30 ms identify, then the 30 ms probe.
  EXPECT_EQ(clock.now - start, 4 * (10 + 10 + 30) + 30);
  EXPECT_EQ(PROGRTYP, -1);
  EXPECT_THAT(sent(), ElementsAreArray(attempts(4) + bytes({0xF1})));
}

TEST_F(ConnectionTest, AnotherProgrammerModelIsNotAccepted) {
  programmer(1, {}, VEV8ERORE);
  EXPECT_FALSE(TESTPROGRAMMERREADY());
  // The foreign identity is stored although the call fails. PROGRTYP therefore tells another model
  // (162) from silence (-1), but a set type alone does not mean the programmer was accepted.
  EXPECT_EQ(PROGRTYP, 162);
}

TEST_F(ConnectionTest, AnIdentifyAnswerThatComesLateIsATimeOutAndIsDroppedBeforeTheNextAttempt) {
  // Each identify is answered 40 ms later: after the 30 ms wait. The next attempt's purges
  // drop the stale answer, so it never poses as the answer of a later command.
  wire.onByte = [this](uint8_t b, size_t) {
    // The byte comes 10 ms after its wait has ended, which is within the 20 ms of pauses of the
    // next attempt. It has therefore arrived when that attempt purges right before its own
    // identify.
    if (b == 0xC1) wire.answer({164}, 40);
  };
  EXPECT_FALSE(INITPROGRAMMER());
  EXPECT_EQ(PROGRTYP, -1);
}

TEST_F(ConnectionTest, TestProgrammerReadyForgetsTheMirrorsAndTheVersion) {
  AKTADR = 0x100;
  AKTDMXADR = 12;
  PGVERS = 30;
  // Nothing answers, and the state is reset all the same. An address mirror kept from before would
  // suppress address bytes that a newly connected programmer has not received.
  EXPECT_FALSE(TESTPROGRAMMERREADY());
  EXPECT_EQ(AKTADR, -1);
  EXPECT_EQ(AKTDMXADR, -1);
  EXPECT_EQ(PGVERS, 0);
}

TEST_F(ConnectionTest, ProgrammingModeNeedsTheTargetsSyncByte) {
  struct Case {
    int answer;
    int64_t delay;
    bool inMode;
  };
  // The wait for the mode answer ends somewhere between 450 and 600 ms: 0x53 is accepted after 450
  // and missed after 600. A wrong byte in time (0x52) fails just like no answer, which -1 stands
  // for.
  for (const Case& c : {Case{0x53, 0, true}, Case{0x53, 450, true}, Case{0x52, 0, false},
                        Case{0x53, 600, false}, Case{-1, 0, false}}) {
    identifies_ = 0;
    programmer(1, {30, 2, 1, 16});
    wire.input.clear();
    // The identification script is copied before wire.onByte is replaced. Calling wire.onByte from
    // inside the new function would make it call itself without end.
    const auto onByte = wire.onByte;
    wire.onByte = [&, onByte](uint8_t b, size_t i) {
      onByte(b, i);
      if (b == 0xD0 && c.answer >= 0) wire.answer({c.answer}, c.delay);
    };
    wire.clearRecord();
    const int purgesBefore = wire.purges;
    EXPECT_EQ(INITPROGMODE(), c.inMode) << c.answer << " after " << c.delay;
    EXPECT_THAT(sent(), ElementsAreArray(attempts(1) + bytes({0xC2, 0xC0, 0xC0, 0xC0, 0xD0})));
    // On failure the input is dropped once more after a 100 ms pause.
    EXPECT_EQ(wire.purges - purgesBefore, c.inMode ? 3 : 4);
    clock.advance(1000);
  }
}

TEST_F(ConnectionTest, InitProgModeWithoutProgrammerSendsNoModeCommand) {
  EXPECT_FALSE(INITPROGMODE());
  EXPECT_THAT(sent(), ElementsAreArray(attempts(4) + bytes({0xF1})));
}

TEST_F(ConnectionTest, AddressIsSentOnlyWhenTheMirrorDiffers) {
  wire.onByte = [this](uint8_t b, size_t) {
    if (b == 0xD3) wire.answer({0x11});
  };
  // The first read finds the mirror unknown and sends low, middle and high byte, each behind its
  // own opcode. It leaves the mirror at 0x101, which is the next address wanted, so the second
  // read is the single byte 0xD3.
  EXPECT_EQ(READAVRBYTE(0x100), 0x11);
  EXPECT_EQ(READAVRBYTE(0x101), 0x11);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF0, 0x00, 0xF1, 0x01, 0xF9, 0x00, 0xD3, 0xD3})));
  EXPECT_EQ(AKTADR, 0x102);

  wire.clearRecord();
  EXPECT_EQ(READAVRBYTE(0x200), 0x11);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF0, 0x00, 0xF1, 0x02, 0xF9, 0x00, 0xD3})));
}

TEST_F(ConnectionTest, AddressZeroIsAlwaysSent) {
  // The mirror already equals the address, so a mere comparison would send nothing. Address 0 is
  // exempt from that shortcut, and both calls send their six bytes.
  AKTADR = 0;
  EXPECT_TRUE(SETAVRADR(0));
  EXPECT_TRUE(SETAVRADR(0));
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF0, 0, 0xF1, 0, 0xF9, 0, 0xF0, 0, 0xF1, 0, 0xF9, 0})));
}

TEST_F(ConnectionTest, AddressGoesOutLowMiddleHigh) {
  SETAVRADR(0x123456);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF0, 0x56, 0xF1, 0x34, 0xF9, 0x12})));
  EXPECT_EQ(AKTADR, 0x123456);
}

TEST_F(ConnectionTest, BlockReadFillsRdblkAndAdvancesTheMirrorBySixteen) {
  wire.onByte = [this](uint8_t b, size_t) {
    if (b == 0xDF) {
      for (int i = 0; i < 16; ++i) wire.answer({0xA0 + i});
    }
  };
  EXPECT_EQ(READAVRBLOCK(0x40), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(RDBLK[i], 0xA0 + i);
  // The first block moved the mirror from 0x40 to 0x50, so this read needs no address and adds
  // only the second 0xDF.
  EXPECT_EQ(READAVRBLOCK(0x50), 0);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF0, 0x40, 0xF1, 0, 0xF9, 0, 0xDF, 0xDF})));
}

TEST_F(ConnectionTest, BlockReadWithoutFirstByteFailsAndAShortBlockKeepsMinusOne) {
  EXPECT_EQ(READAVRBLOCK(0x40), -1);
  EXPECT_EQ(AKTADR, -1);

  wire.onByte = [this](uint8_t b, size_t) {
    if (b == 0xDF) wire.answer({1, 2, 3});
  };
  const int64_t start = clock.now;
  // A result of 0 says only that the first byte came. Here 3 of 16 arrive and the other 13 each
  // wait out their own 30 ms, 390 ms together; a caller has to look for -1 in RDBLK to notice the
  // short block.
  EXPECT_EQ(READAVRBLOCK(0x40), 0);
  EXPECT_EQ(RDBLK[2], 3);
  EXPECT_EQ(RDBLK[3], -1);
  EXPECT_EQ(RDBLK[15], -1);
  EXPECT_EQ(clock.now - start, 13 * 30);
  // The programmer's pointer is unknown now: the next read sends its address.
  wire.clearRecord();
  READAVRBLOCK(0x50);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF0, 0x50, 0xF1, 0, 0xF9, 0, 0xDF})));
}

TEST_F(ConnectionTest, ByteProgrammingReturnsTheReadBack) {
  wire.onByte = [this](uint8_t b, size_t i) {
    // Index 7 is the data byte: six address bytes and the opcode 0xF2 take the indexes 0 to 6.
    // This holds because SetUp clears the record, which restarts the count.
    if (i == 7) wire.answer({b});
  };
  EXPECT_EQ(PROGAVRBYTE(0x10, 0x3C), 0x3C);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF0, 0x10, 0xF1, 0, 0xF9, 0, 0xF2, 0x3C})));
  EXPECT_EQ(AKTADR, 0x11);
}

TEST_F(ConnectionTest, PageLoadChecksTheSumModulo256) {
  TDATARY da{};
  for (int i = 0; i < 8; ++i) da[i] = 0x80 + i;
  // The eight bytes add up to 8 * 128 + 28 = 1052, and 1052 modulo 256 is 28, or 0x1C. The answer
  // 0x1D is one off and has to be refused.
  for (int answer : {0x1C, 0x1D}) {
    wire.onByte = [this, answer](uint8_t b, size_t) {
      if (b == 0x87) wire.answer({answer});
    };
    wire.clearRecord();
    EXPECT_EQ(MOVEAVRPAGE(0x100, da), answer == 0x1C);
  }
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF0, 0x00, 0xF1, 0x01, 0xF9, 0x00, 0xF5, 0x80, 0x81,
                                              0x82, 0x83, 0x84, 0x85, 0x86, 0x87})));
  // The last load was the one with the wrong sum, so the mirror moves on by the eight bytes sent
  // even when the check fails.
  EXPECT_EQ(AKTADR, 0x108);
}

TEST_F(ConnectionTest, PageWriteEraseResetAndStop) {
  PROGAVRPAGE();
  ERASEAVR();
  STOPAVR();
  RELEASERESET();
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xD8, 0xD2, 0xD0, 0xD1})));
  // Three unanswered reads of 500 ms, the erase's 100 ms and the release's 10 ms.
  EXPECT_EQ(clock.now, 3 * 500 + 100 + 10);
  EXPECT_EQ(AKTADR, -1);
}

TEST_F(ConnectionTest, LockByteByFamily) {
  CoTypVar::PROZTYP = CoTypVar::AT90S8515;
  PROGAVRLOCK(0xFC);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF3, 0xFC})));
  wire.clearRecord();
  CoTypVar::PROZTYP = CoTypVar::ATMEGA8;
  PROGAVRLOCK(0xFC);
  // The four bytes of the ISP instruction AC E0 00 FC are loaded one by one: 0xF4 takes the first,
  // 0xF1 the second, 0xF0 the third and 0xF6 the last. The AT90S8515 above uses the short command
  // 0xF3 instead.
  EXPECT_THAT(sent(), ElementsAreArray(bytes({0xF4, 0xAC, 0xF1, 0xE0, 0xF0, 0x00, 0xF6, 0xFC})));
}

TEST_F(ConnectionTest, FuseBytes) {
  CoTypVar::PROZTYP = CoTypVar::AT90S8515;
  PROGFUSEBITS(0xFF, 0xD9, 0xE1);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(wire.purges, 1);

  CoTypVar::PROZTYP = CoTypVar::ATMEGA8;
  PROGFUSEBITS(0xFF, 0xD9, 0xE1);
  // The arguments are extended, high and low fuse, but the low one goes out first (A0), then the
  // high one (A8). The bytes 0xAC and 0x00 stay loaded, so the second instruction sends only what
  // changes. The extended fuse is left out for the ATmega8 and follows with A4 for the ATmega64.
  const auto lowHigh = bytes({0xF4, 0xAC, 0xF1, 0xA0, 0xF0, 0x00, 0xF6, 0xE1, 0xF1, 0xA8, 0xF6, 0xD9});
  EXPECT_THAT(sent(), ElementsAreArray(lowHigh));

  wire.clearRecord();
  CoTypVar::PROZTYP = CoTypVar::ATMEGA64;
  PROGFUSEBITS(0xFD, 0xD9, 0xE1);
  EXPECT_THAT(sent(), ElementsAreArray(lowHigh + bytes({0xF1, 0xA4, 0xF6, 0xFD})));
}

TEST_F(ConnectionTest, IspInstructionsVoidTheAddressMirror) {
  // The instruction registers are the address registers: a read after fuses must re-address.
  CoTypVar::PROZTYP = CoTypVar::ATMEGA8;
  SETAVRADR(0x100);
  PROGFUSEBITS(0xFF, 0xD9, 0xE1);
  // After the fuses the low register holds 0x00 and the middle one 0xA8. With a mirror still at
  // 0x100 the next SETAVRADR(0x100) would send nothing, and the programmer would work at 0xA800.
  EXPECT_EQ(AKTADR, -1);
  SETAVRADR(0x100);
  PROGAVRLOCK(0xFC);
  EXPECT_EQ(AKTADR, -1);
}

}  // namespace
}  // namespace vardo::test
