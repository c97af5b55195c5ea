// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pacing.h"
#include "SimTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vardo::sim::test {
namespace {

// Checks simulated timing and injected faults. With pacing on, each byte takes wire time and slow
// operations add busy time, so the tests pass explicit times to write and read and compare
// nextReadyNs with exact sums. The fault tests use seeded random losses and changes, and count
// them through the simulator's own counters. This helper gives the options with pacing on; the
// fault tests leave it off.
Options paced() {
  Options o;
  o.pace = true;
  return o;
}

TEST(PacingTest, AnswersWaitForTheWireAndTheDevice) {
  Simulator sim(paced());
  sim.write(Bytes{0xC1}.data(), 1, 0);
  // One byte there, one back.
  EXPECT_EQ(sim.nextReadyNs(), 2 * pacing::kWireByteNs);
  EXPECT_EQ(sim.read(pacing::kWireByteNs), -1);
  EXPECT_EQ(sim.read(2 * pacing::kWireByteNs), 164);

  // A sector erase of a 512 KiB sector keeps the programmer busy for a second.
  const int64_t t = 10 * kMs;
  sim.write(Bytes{0xE4, 0, 0xD5}.data(), 3, t);
  // Three command bytes and one answer byte make four wire times, with the erase in between.
  EXPECT_EQ(sim.nextReadyNs(), t + 4 * pacing::kWireByteNs + pacing::kSectorEraseLargeNs);
  // Commands behind it wait too.
  sim.write(Bytes{0xC1}.data(), 1, t);
  sim.readAll();
  EXPECT_EQ(sim.stats().busyNs, pacing::kSectorEraseLargeNs);
  // In: 1 + 3 + 1 bytes. Out: one answer each for the two identifies and the erase.
  EXPECT_EQ(sim.stats().bytesIn, 5);
  EXPECT_EQ(sim.stats().bytesOut, 3);
}

TEST(PacingTest, MultiByteAnswersLeaveAfterTheirQuestion) {
  Simulator sim(paced());
  sim.write(Bytes{0xC1}.data(), 1, 0);
  sim.readAll();
  const int64_t t = 50 * kMs;
  sim.write(Bytes{0xC2}.data(), 1, t);
  EXPECT_EQ(sim.nextReadyNs(), t + 2 * pacing::kWireByteNs);
  sim.readAll();
  // One identify answer and four bytes of version data. The ready time above is that of the first
  // of the four.
  EXPECT_EQ(sim.stats().bytesOut, 5);
}

TEST(PacingTest, BackToBackBytesQueueOnTheWire) {
  Simulator sim(paced());
  const Bytes block = Bytes{0xE7} + repeat(1, 32);
  sim.write(block.data(), block.size(), 0);
  // 33 bytes sent and one answer.
  EXPECT_EQ(sim.nextReadyNs(), 34 * pacing::kWireByteNs);
}

TEST(PacingTest, WithoutPaceAnswersAreThereAtOnce) {
  Simulator sim;
  sim.write(Bytes{0xE4, 0, 0xD5, 0xC1}.data(), 4, 5 * kMs);
  EXPECT_EQ(sim.available(5 * kMs), 2u);
  EXPECT_EQ(sim.stats().busyNs, 0);
}

TEST(FaultsTest, DropAndCorruptAreSeededAndCounted) {
  Options o;
  o.faults.dropProbability = 0.3;
  o.faults.corruptProbability = 0.3;
  o.faults.seed = 42;
  // Two simulators with the same seed must lose and change the same bytes, so a failing run can be
  // repeated.
  Simulator a(o), b(o);
  const Bytes asks = repeat(0xC1, 200);
  const Bytes ra = a.exchange(asks);
  EXPECT_EQ(ra, b.exchange(asks));
  EXPECT_EQ(ra.size() + size_t(a.faults().dropped()), 200u);
  EXPECT_GT(a.faults().dropped(), 30);
  EXPECT_GT(a.faults().corrupted(), 20);
  // Holds only because a corrupted byte never keeps its value: whatever survives is either 164 or
  // counted as corrupted.
  EXPECT_EQ(size_t(std::count(ra.begin(), ra.end(), 164)) + size_t(a.faults().corrupted()), ra.size());
}

// Bytes from the PC lost or changed: a lost identify is never answered, a changed one is
// another command (or none).
TEST(FaultsTest, BytesFromThePcAreLostOrChanged) {
  Options o;
  o.faults.dropInProbability = 0.25;
  o.faults.corruptInProbability = 0.25;
  o.faults.seed = 5;
  Simulator a(o), b(o);
  const Bytes asks = repeat(0xC1, 400);
  const Bytes ra = a.exchange(asks);
  EXPECT_EQ(ra, b.exchange(asks));
  EXPECT_GT(a.faults().dropped(), 60);
  EXPECT_GT(a.faults().corrupted(), 40);
  // Changed bytes are not dropped but mostly lose their identify answer too, so the count lies
  // below what the losses alone explain.
  EXPECT_LT(size_t(std::count(ra.begin(), ra.end(), 164)), 400u - size_t(a.faults().dropped()));
  // Lost bytes still count as received.
  EXPECT_EQ(a.stats().bytesIn, 400);
}

TEST(FaultsTest, DelayAndSilence) {
  Options o;
  o.faults.delayMs = 40;
  o.faults.silentAfter = 3;
  Simulator sim(o);
  sim.write(Bytes{0xC1}.data(), 1, 0);
  EXPECT_EQ(sim.read(39 * kMs), -1);
  EXPECT_EQ(sim.read(40 * kMs), 164);
  // The first read used up one of the three allowed answers, so only two of these three come back.
  EXPECT_EQ(sim.exchange({0xC1, 0xC1, 0xC1}), (Bytes{164, 164}));
  EXPECT_TRUE(sim.faults().silent());
}

}  // namespace
}  // namespace vardo::sim::test
