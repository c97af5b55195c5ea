// SPDX-License-Identifier: GPL-3.0-or-later
// The storage commands, byte for byte on a recording link.
#include "RecordingLink.h"

#include "protocol/progrout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardo::test {
namespace {

using namespace progrout;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Pins down the exact bytes the storage routines send, how they judge the answers and how long
// they wait. A test scripts the device through wire.onByte, which receives each sent byte with its
// running index and queues replies with wire.answer, delayed if wanted; the routine then reads
// those replies while clock.now records the virtual time spent. flashWith() scripts the block
// transfer, keeping track of whether a byte belongs to a frame, so that block data is not taken
// for a command.
class StorageTest : public ProtocolTest {
 protected:
  // Answers each 33-byte block frame from `checksums` in turn (-1: no answer) and acknowledges
  // 218 and 221 with 6.
  void flashWith(std::vector<int> checksums) {
    checksums_ = std::move(checksums);
    wire.onByte = [this](uint8_t b, size_t i) {
      if (inFrame_) {
        // Data bytes are passed over, even if they equal 218, 221 or 231. The checksum goes out
        // only with the last of them.
        if (i < frameEnd_) return;
        inFrame_ = false;
        // Once the list is used up, further frames get no answer, just as with -1.
        const int c = next_ < checksums_.size() ? checksums_[next_++] : -1;
        if (c >= 0) wire.answer({c});
        return;
      }
      if (b == 231) {
        inFrame_ = true;
        // The command byte at index i is followed by 32 data bytes: a frame starting at 0 ends at
        // index 32.
        frameEnd_ = i + 32;
      }
      if (b == 218 || b == 221) wire.answer({6});
    };
  }
  bool inFrame_ = false;
  std::vector<int> checksums_;
  size_t next_ = 0;
  size_t frameEnd_ = 0;
};

TDATARY filled(int v) {
  TDATARY da;
  da.fill(v);
  return da;
}

std::vector<uint8_t> frame(const TDATARY& da) {
  std::vector<uint8_t> f{231};
  for (int32_t v : da) f.push_back(static_cast<uint8_t>(v));
  return f;
}

TEST_F(StorageTest, ErasedBlockSendsOnlyTheSingleByte) {
  flashWith({});
  EXPECT_TRUE(WRITEVARDOBYTEINFLASH(filled(255)));
  EXPECT_THAT(wire.writes, ElementsAre(bytes({221})));
}

TEST_F(StorageTest, ErasedBlockWithoutAcknowledgementFails) {
  EXPECT_FALSE(WRITEVARDOBYTEINFLASH(filled(255)));
  EXPECT_THAT(sent(), ElementsAre(221));
  EXPECT_EQ(clock.now, 500);
}

TEST_F(StorageTest, BlockWithOneByteBelow255GoesAsOneFrameThenMoveAndProgram) {
  TDATARY da = filled(255);
  da[17] = 254;
  // 8159 % 256 = 223. A single byte other than 255 is enough to rule out the short form 221.
  flashWith({(31 * 255 + 254) % 256});
  EXPECT_TRUE(WRITEVARDOBYTEINFLASH(da));
  EXPECT_THAT(wire.writes, ElementsAre(frame(da), bytes({218})));
}

TEST_F(StorageTest, ChecksumIsTheSumModulo256) {
  // 32 * 128 = 4096, a multiple of 256, so 0 is a valid checksum and must not be taken for a
  // missing answer.
  flashWith({0});
  EXPECT_TRUE(WRITEVARDOBYTEINFLASH(filled(128)));
  EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(StorageTest, MismatchIsLoggedResynchronisedAndTheBlockResent) {
  TDATARY da{};
  for (int i = 0; i < 32; ++i) da[i] = i;  // checksum 496 % 256 = 240
  flashWith({5, 240});
  EXPECT_TRUE(WRITEVARDOBYTEINFLASH(da));
  const auto one = [](int b) { return bytes({b}); };
  // After the wrong checksum, seven single bytes go out before the same frame is repeated; 218
  // follows only once the checksum matches.
  EXPECT_THAT(wire.writes, ElementsAre(frame(da), one(0xAA), one(0x55), one(0x5A), one(0xA5), one(192),
                                       one(192), one(192), frame(da), one(218)));
  EXPECT_THAT(logLines(), ElementsAre("Prüfsumme Ist  :   5", "Prüfsumme Soll :   240"));
}

TEST_F(StorageTest, FiveFailedTransfersGiveUpWithoutMoveAndProgram) {
  TDATARY da = filled(1);  // checksum 32
  // Two silences and three wrong sums use up the five attempts.
  flashWith({-1, 31, 33, -1, 0});
  const int purges = wire.purges;
  EXPECT_FALSE(WRITEVARDOBYTEINFLASH(da));
  const auto all = sent();
  // Neither the data, all 1, nor the resynchronising bytes contain 231, so counting that value
  // counts the frames.
  EXPECT_EQ(std::count(all.begin(), all.end(), 231), 5);
  EXPECT_EQ(std::count(all.begin(), all.end(), 218), 0);
  EXPECT_EQ(wire.purges - purges, 5);
  const auto log = logLines();
  ASSERT_EQ(log.size(), 10u);
  EXPECT_EQ(log[0], "Prüfsumme Ist  :   -1");
  EXPECT_EQ(log[2], "Prüfsumme Ist  :   31");
  EXPECT_EQ(log[9], "Prüfsumme Soll :   32");
  // Two time-outs of 500 ms; the wrong answers come at once.
  EXPECT_EQ(clock.now, 2 * 500);
}

TEST_F(StorageTest, FlashReadChecksTheSumOfEightBytes) {
  struct Case {
    std::vector<int> answer;
    bool ok;
  };
  // The sums are taken modulo 256: 28 + 200 = 228 matches, 229 is one too many, and 8 * 255 = 2040
  // leaves 248.
  for (const Case& c : {Case{{1, 2, 3, 4, 5, 6, 7, 200, 228}, true},
                        Case{{1, 2, 3, 4, 5, 6, 7, 200, 229}, false},
                        Case{{255, 255, 255, 255, 255, 255, 255, 255, 248}, true}}) {
    wire.input.clear();
    for (int b : c.answer) wire.input.push_back({b, clock.now});
    TDATARY da = filled(99);
    EXPECT_EQ(READBYTEFROMFLASH(da), c.ok);
    // The data is handed over even if the checksum is wrong, so callers must go by the return
    // value.
    EXPECT_EQ(da[0], c.answer[0]);
  }
  EXPECT_THAT(sent(), ElementsAre(214, 214, 214));
}

TEST_F(StorageTest, FlashReadWithALostByteFailsEvenWhenTheSumWouldMatch) {
  // The eighth byte comes too late and is taken as the checksum: 1 + ... + 7 + (-1) = 27.
  wire.answer({1, 2, 3, 4, 5, 6, 7});
  // 100 ms is past the 30 ms wait for a data byte but inside the 500 ms wait for the checksum.
  wire.answer({27}, 100);
  TDATARY da = filled(99);
  EXPECT_FALSE(READBYTEFROMFLASH(da));
  EXPECT_EQ(da[7], -1);
  EXPECT_THAT(sent(), ElementsAre(214));
}

TEST_F(StorageTest, SilentFlashReadFailsWithinItsWaits) {
  TDATARY da = filled(99);
  EXPECT_FALSE(READBYTEFROMFLASH(da));
  EXPECT_EQ(da[7], -1);
  // Only the first eight entries are written; the rest of the array keeps its contents.
  EXPECT_EQ(da[8], 99);
  EXPECT_EQ(clock.now, 8 * 30 + 500);
}

TEST_F(StorageTest, SevenBitArguments) {
  // 300 is split into 300 % 128 = 44 after 224 and 300 / 128 = 2 after 225. Slot 130 has no second
  // part and goes out as 2.
  SETRAMADR(300);
  SENDFLASHSECT(130);
  SENDPRFILEANZ(16);
  SENDPRFILEANZ(4);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({224, 44, 225, 2, 228, 2, 229, 16, 229, 4})));
}

TEST_F(StorageTest, RamReadAndAcknowledgedCommands) {
  wire.onByte = [this](uint8_t b, size_t) {
    if (b == 195) wire.answer({0x42});
    if (b == 217) wire.answer({6});
    if (b == 220) wire.answer({7});
  };
  EXPECT_EQ(READVARDORAM(), 0x42);
  EXPECT_TRUE(RESETFLASHPROG());
  // An answer other than 6 counts as a failure, as does the silence after 218 on the next line.
  EXPECT_FALSE(PROGFLASHPAGEREST());
  EXPECT_FALSE(MOVEDATINFLASHPAGEANDPROG());
  EXPECT_EQ(READVARDORAM(), 0x42);
  EXPECT_THAT(sent(), ElementsAreArray(bytes({195, 217, 220, 218, 195})));
}

TEST_F(StorageTest, SectorEraseWaitsUpToTenSeconds) {
  EXPECT_LT(CLRFLASHSEKTOR(), 0);
  EXPECT_EQ(clock.now, 10000);
  // The answer comes 7 s after the command, inside the limit: 10000 + 7000 = 17000.
  wire.onByte = [this](uint8_t, size_t) { wire.answer({0}, 7000); };
  EXPECT_EQ(CLRFLASHSEKTOR(), 0);
  EXPECT_EQ(clock.now, 17000);
  EXPECT_THAT(sent(), ElementsAre(213, 213));
}

TEST_F(StorageTest, FlashCheckWaitsASecondEachSideOfTheCommand) {
  std::vector<int64_t> sentAt;
  wire.onByte = [this, &sentAt](uint8_t, size_t i) {
    sentAt.push_back(clock.now);
    // Index 1 is the slot number, sent at 1000. The answer is due at 10000, after the second pause
    // has ended at 2000.
    if (i == 1) wire.answer({6}, 9000);
  };
  EXPECT_TRUE(TESTFLASH(3));
  EXPECT_THAT(sent(), ElementsAre(232, 3));
  EXPECT_THAT(sentAt, ElementsAre(1000, 1000));
  EXPECT_EQ(clock.now, 10000);
  // An answer later than 10 s after the second pause is a failure.
  wire.onByte = [this](uint8_t, size_t i) {
    // The index runs on from the first check, so the second slot number is byte 3. Sent 1000 ms
    // into the call, its answer would come at 12001, just after the wait ends at 12000.
    if (i == 3) wire.answer({6}, 11001);
  };
  const int64_t start = clock.now;
  EXPECT_FALSE(TESTFLASH(3));
  EXPECT_EQ(clock.now - start, 12000);
}

// A directory entry as the programmer sends it: version byte, then 20 name bytes.
void entry(LinkWire& wire, int vnr, const std::string& name) {
  wire.answer({vnr});
  for (size_t i = 0; i < 20; ++i) wire.answer({i < name.size() ? static_cast<uint8_t>(name[i]) : ' '});
}

TEST_F(StorageTest, DirectoryNamesAreTrimmedAndEmptySlotsHaveNoName) {
  const std::string allSpaces(20, ' ');
  // 5 + 14 + 1 = 20 bytes. The trailing zeros and the 1 are trimmed like blanks, while the zeros
  // between B and C stay.
  std::string withZeros = std::string("AB\0\0C", 5) + std::string(14, '\0') + "\x01";
  wire.onByte = [&](uint8_t b, size_t i) {
    if (i % 2 == 0) return;  // the command byte; its index argument follows
    switch (b) {
      case 0: entry(wire, 12, "ABCD"); break;
      // Version 255 marks an empty slot, whatever the name bytes hold.
      case 1: entry(wire, 255, "LEFTOVER"); break;
      case 2: entry(wire, 0, allSpaces); break;
      case 3: entry(wire, 1, withZeros); break;
      case 4: entry(wire, 7, "Ein Name mit Blanks "); break;
      default: entry(wire, 255, ""); break;
    }
  };
  EXPECT_TRUE(READFILELISTFROMVARDO());
  EXPECT_EQ(FLNMRECARY[0].FN, "ABCD");
  EXPECT_EQ(FLNMRECARY[0].VNR, 12);
  EXPECT_EQ(FLNMRECARY[1].FN, "");
  EXPECT_EQ(FLNMRECARY[1].VNR, 255);
  // Trimming leaves one character, so a name made only of blanks ends up as a single blank.
  EXPECT_EQ(FLNMRECARY[2].FN, " ");
  EXPECT_EQ(FLNMRECARY[3].FN, std::string("AB\0\0C", 5));
  EXPECT_EQ(FLNMRECARY[4].FN, "Ein Name mit Blanks");
  EXPECT_EQ(FLNMRECARY[15].VNR, 255);
  const auto all = sent();
  ASSERT_EQ(all.size(), 32u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(all[2 * i], 227);
    EXPECT_EQ(all[2 * i + 1], i);
  }
}

TEST_F(StorageTest, DirectoryStopsAtTheFirstTimeOut) {
  // Known old contents show which entries the aborted read left untouched.
  for (auto& e : FLNMRECARY) e = {"old", 9};
  wire.onByte = [&](uint8_t b, size_t i) {
    if (i % 2 == 0) return;
    if (b < 3) entry(wire, 1, "NEW");
    if (b == 3) wire.answer({1, 'X'});  // the name breaks off
  };
  EXPECT_FALSE(READFILELISTFROMVARDO());
  EXPECT_EQ(FLNMRECARY[2].FN, "NEW");
  EXPECT_EQ(FLNMRECARY[4].FN, "old");
  EXPECT_EQ(FLNMRECARY[4].VNR, 9);
  // Four requests of two bytes: nothing more is asked after entry 3 breaks off.
  EXPECT_EQ(sent().size(), 8u);
  EXPECT_EQ(clock.now, 500);
}

}  // namespace
}  // namespace vardo::test
