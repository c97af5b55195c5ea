// SPDX-License-Identifier: GPL-3.0-or-later
// Answers that come twice: ordinary commands trust the order of question and answer, so a
// doubled answer is taken by the next command; the next synchronisation drops it and the
// connection is sound again.
#include "RecordingLink.h"

#include "protocol/progrout.h"

#include <gtest/gtest.h>

namespace vardo::test {
namespace {

using namespace progrout;

class RobustnessTest : public ProtocolTest {};

TEST_F(RobustnessTest, ADoubledAnswerIsDroppedByTheNextSynchronisation) {
  bool doubled = false;
  wire.onByte = [&](uint8_t b, size_t) {
    if (b == 0xC1) wire.answer({164});
    if (b == 0xC2) wire.answer({30, 2, 38, 4});
    if (b == 217) {
      wire.answer(doubled ? std::vector<int>{6} : std::vector<int>{6, 6});
      doubled = true;
    }
    if (b == 195) wire.answer({0x42});
  };
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  EXPECT_TRUE(RESETFLASHPROG());
  EXPECT_EQ(READVARDORAM(), 6);  // the doubled acknowledgement
  // The RAM answer is still waiting: the synchronisation's purges drop it.
  ASSERT_TRUE(TESTPROGRAMMERREADY());
  EXPECT_EQ(PGVERS, 30);
  EXPECT_EQ(PGFILEANZ, 4);
  EXPECT_TRUE(RESETFLASHPROG());
  EXPECT_EQ(READVARDORAM(), 0x42);
}

TEST_F(RobustnessTest, AnAnswerFloodNeverKeepsARoutineWaiting) {
  // A programmer that answers every byte with 40 bytes: each routine reads only its own count.
  wire.onByte = [&](uint8_t, size_t) { wire.answer(std::vector<int>(40, 1)); };
  TDATARY da{};
  const int64_t t0 = clock.now;
  TESTPROGRAMMERREADY();
  READFILELISTFROMVARDO();
  READBYTEFROMFLASH(da);
  WRITEVARDOBYTEINFLASH(da);
  READAVRBLOCK(0);
  EXPECT_EQ(clock.now - t0, 4 * 20);  // only the pauses of the identification
}

}  // namespace
}  // namespace vardo::test
