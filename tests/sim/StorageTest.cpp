// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace vardo::sim::test {
namespace {

// The 40-byte slot header and the image, as the program stores a slot: checksum over image bytes
// 0 .. length inclusive, the length in three bytes, the version at 8 and the name at 16.
Bytes slotData(const Bytes& image, uint8_t version, const std::string& name) {
  const size_t length = image.size();
  Bytes padded = image;
  const size_t msa = (length - 1 + 51) | 31;
  padded.resize(msa + 1, 0xFF);
  int sum = 0;
  for (size_t i = 0; i <= length; ++i) sum += padded[i];
  Bytes h(40, 0);
  h[0] = uint8_t(sum);
  h[1] = uint8_t(length);
  h[2] = uint8_t(length >> 8);
  h[3] = uint8_t(length >> 16);
  h[8] = version;
  std::string n = name;
  n.resize(20, ' ');
  for (size_t i = 0; i < 20; ++i) h[16 + i] = uint8_t(n[i]);
  padded.resize(msa + 1 - 8);  // the last 8 bytes of the stream never make a whole block
  return h + padded;
}

// Writes the data as 32-byte blocks from the current position and finishes the page.
Bytes writeBlocks(const Bytes& data) {
  Bytes out;
  for (size_t at = 0; at + 32 <= data.size(); at += 32) {
    Bytes block(data.begin() + long(at), data.begin() + long(at + 32));
    if (block == repeat(0xFF, 32)) {
      out.push_back(0xDD);
    } else {
      out = out + Bytes{0xE7} + block + Bytes{0xDA};
    }
  }
  return out + Bytes{0xDC};
}

Bytes image(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

TEST(StorageTest, StoredSlotChecksOutAndReadsBack) {
  Simulator sim;
  const Bytes data = slotData(image(1000), 7, "DEMO");
  ASSERT_EQ(data.size() % 32, 0u);
  const Bytes answers = sim.exchange(Bytes{0xE5, 16, 0xE4, 2, 0xD5, 0xD9} + writeBlocks(data));
  // Erase, reset, then per block the checksum and 6 (or 6 alone for a skipped block), then 6.
  EXPECT_EQ(answers.front(), 6);
  EXPECT_EQ(answers.back(), 6);
  EXPECT_EQ(sim.exchange({0xE8, 2}), Bytes{6});
  Bytes readBack;
  sim.exchange({0xE4, 2, 0xD9});
  for (int i = 0; i < 6; ++i) {
    const Bytes r = sim.exchange({0xD6});
    ASSERT_EQ(r.size(), 9u);
    int sum = 0;
    for (int k = 0; k < 8; ++k) sum += r[size_t(k)];
    EXPECT_EQ(r[8], uint8_t(sum));
    readBack.insert(readBack.end(), r.begin(), r.begin() + 8);
  }
  EXPECT_EQ(readBack, Bytes(data.begin(), data.begin() + 48));
}

TEST(StorageTest, DirectoryEntryShowsVersionAndName) {
  Simulator sim;
  sim.exchange(Bytes{0xE4, 5, 0xD9} + writeBlocks(slotData(image(100), 12, "LAMP")));
  Bytes expected{12};
  for (char c : std::string("LAMP                ")) expected.push_back(uint8_t(c));
  EXPECT_EQ(sim.exchange({0xE3, 5}), expected);
  EXPECT_EQ(sim.exchange({0xE3, 4}), repeat(0xFF, 21));
}

TEST(StorageTest, FlashCheckFailsOnAChangedByteAnErasedSlotAndAMissingPageRest) {
  Simulator sim;
  Bytes data = slotData(image(300), 1, "X");
  data[40 + 10] ^= 1;  // the header no longer matches the image
  sim.exchange(Bytes{0xE4, 0, 0xD9} + writeBlocks(data));
  EXPECT_EQ(sim.exchange({0xE8, 0}), Bytes{21});
  EXPECT_EQ(sim.exchange({0xE8, 1}), Bytes{21});
  // Without 0xDC the last part-page never reaches the flash.
  Bytes stream = writeBlocks(slotData(image(300), 1, "X"));
  stream.pop_back();
  sim.exchange(Bytes{0xE4, 3, 0xD9} + stream);
  EXPECT_EQ(sim.exchange({0xE8, 3}), Bytes{21});
}

TEST(StorageTest, BlockChecksumAndProgramSkipAnswers) {
  Simulator sim;
  sim.exchange({0xE4, 0, 0xD9});
  EXPECT_EQ(sim.exchange(Bytes{0xE7} + repeat(128, 32)), Bytes{0});
  EXPECT_EQ(sim.exchange({0xDA}), Bytes{6});
  EXPECT_EQ(sim.exchange({0xDA}), Bytes{21});  // nothing staged any more
  EXPECT_EQ(sim.exchange({0xDD}), Bytes{6});
  EXPECT_EQ(sim.storage().position(), 64);
}

TEST(StorageTest, WritesStopAtTheEndOfTheSlot) {
  Options o;
  o.flashCode = 38;
  Simulator sim(o);
  sim.exchange({0xE4, 0, 0xD9});
  Bytes skips(Storage::kPageBytes / 32 * 512, 0xDD);  // 128 KiB of skipped blocks
  const Bytes answers = sim.exchange(skips);
  EXPECT_EQ(answers, repeat(6, skips.size()));
  EXPECT_EQ(sim.exchange({0xDD}), Bytes{21});
}

struct GeometryCase {
  int flashCode;
  int slots;
  int64_t slotBytes;
};

class StorageGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(StorageGeometryTest, SlotSizeFollowsFlashCodeAndScheme) {
  Options o;
  o.flashCode = GetParam().flashCode;
  o.slotCount = GetParam().slots;
  Simulator sim(o);
  EXPECT_EQ(sim.storage().slotBytes(), GetParam().slotBytes);
  // Slot 1 starts right after slot 0.
  sim.exchange(Bytes{0xE4, 1, 0xD9, 0xE7} + repeat(0, 32) + Bytes{0xDA, 0xDC});
  EXPECT_EQ(sim.storage().at(GetParam().slotBytes - 1), 0xFF);
  EXPECT_EQ(sim.storage().at(GetParam().slotBytes), 0x00);
}

INSTANTIATE_TEST_SUITE_P(Sim, StorageGeometryTest,
                         ::testing::Values(GeometryCase{38, 16, 128 * 1024}, GeometryCase{38, 4, 512 * 1024},
                                           GeometryCase{40, 16, 512 * 1024},
                                           GeometryCase{40, 4, 2048 * 1024}));

TEST(StorageTest, EraseInTheFourSlotSchemeTakesOneSectorAndTheProgramErasesAllFour) {
  Options o;
  o.flashCode = 38;
  o.slotCount = 4;
  Simulator sim(o);
  const int64_t sector = 128 * 1024;
  for (int s = 4; s < 8; ++s) sim.storage().setSector(s, Bytes(size_t(sector), 0));
  // 4-slot scheme: selecting slot 1 and erasing clears only sector 4.
  EXPECT_EQ(sim.exchange({0xE4, 1, 0xD5}), Bytes{6});
  EXPECT_EQ(sim.storage().at(4 * sector), 0xFF);
  EXPECT_EQ(sim.storage().at(5 * sector), 0x00);
  // The program switches to 16 to erase sectors 5, 6 and 7 one by one.
  EXPECT_EQ(sim.exchange({0xE5, 16, 0xE4, 5, 0xD5, 0xE4, 6, 0xD5, 0xE4, 7, 0xD5}), (Bytes{6, 6, 6}));
  EXPECT_EQ(sim.storage().at(7 * sector + 5), 0xFF);
}

}  // namespace
}  // namespace vardo::sim::test
