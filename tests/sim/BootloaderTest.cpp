// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestHelpers.h"

#include <gtest/gtest.h>

namespace vardo::sim::test {
namespace {

// The image's pages as the update sends them: 128 words per page, then 248.
Bytes pages(const Bytes& image) {
  Bytes out;
  for (size_t at = 0; at < image.size(); at += 256) {
    for (size_t i = 0; i < 256; i += 2) {
      // Past the end of the image the page is filled with 0xFF, the erased value. An image of 700
      // bytes gives three pages, the last with 68 bytes of filling.
      auto b = [&](size_t a) { return a < image.size() ? image[a] : uint8_t(0xFF); };
      out = out + wordBytes(b(at + i), b(at + i + 1));
    }
    out.push_back(248);
  }
  return out;
}

// Builds 700 bytes of a changing pattern with an information block at offset 200. The version is
// byte 11 of that block, so it lands at offset 211; moving the block's fields would make the
// update test read another version.
Bytes firmwareImage(uint8_t version) {
  Bytes fw(700);
  for (size_t i = 0; i < fw.size(); ++i) fw[i] = uint8_t(i * 5 + 1);
  fw[0] = 0x0C;
  const Bytes block{0, 0, 1, 1, 2, 0, 0, 1, 0xA5, 0x55, 0x07, version, 25, 0xE1, 0xD9, 0xFF, 'V', 0};
  std::copy(block.begin(), block.end(), fw.begin() + 200);
  return fw;
}

TEST(BootloaderTest, StartCommandEntersTheBootloaderWhichAnswersItsOwnCommands) {
  Simulator sim;
  EXPECT_EQ(sim.exchange({0xC0, 0xC0, 0xCA}), Bytes{});
  EXPECT_EQ(sim.mode(), Simulator::Mode::Bootloader);
  // No identify and no version data here; the presence probe and the page size answer.
  EXPECT_EQ(sim.exchange(repeat(0xC0, 4) + syncPattern() + Bytes{0xC1, 0xC2}), Bytes{});
  EXPECT_EQ(sim.exchange({241, 242}), (Bytes{10, 8}));
}

TEST(BootloaderTest, UpdateRunsTheReceivedFirmwareWithItsVersion) {
  Options o;
  o.startInBootloader = true;
  Simulator sim(o);
  const Bytes fw = firmwareImage(61);
  // Only the erase (247) answers; the leading 245 is silent.
  EXPECT_EQ(sim.exchange({245, 247}), Bytes{6});
  const Bytes acks = sim.exchange(Bytes{245} + pages(fw));
  EXPECT_EQ(acks, (Bytes{6, 6, 6}));
  EXPECT_EQ(sim.exchange({246}), Bytes{});
  EXPECT_EQ(sim.mode(), Simulator::Mode::Application);
  // The version now comes from the received image; the remaining values are still the option
  // defaults.
  EXPECT_EQ(sim.exchange({0xC1, 0xC2}), (Bytes{164, 61, 3, 40, 16}));
  EXPECT_EQ(Bytes(sim.bootloader().application().begin(), sim.bootloader().application().begin() + 700), fw);
}

TEST(BootloaderTest, StartAfterEraseWithoutProgrammingIsRefused) {
  Options o;
  o.startInBootloader = true;
  Simulator sim(o);
  // The 6 belongs to the erase and the 21 is the refusal to start.
  EXPECT_EQ(sim.exchange({245, 247, 245, 246}), (Bytes{6, 21}));
  EXPECT_EQ(sim.mode(), Simulator::Mode::Bootloader);
  EXPECT_EQ(sim.exchange({241}), Bytes{10});
}

TEST(BootloaderTest, ImageWithoutInformationBlockKeepsTheVersion) {
  Options o;
  o.startInBootloader = true;
  o.firmwareVersion = 44;
  Simulator sim(o);
  // 300 bytes of 0x12, so there is no block to find and the configured 44 has to survive the
  // update.
  Bytes fw(300, 0x12);
  sim.exchange(Bytes{245, 247, 245} + pages(fw) + Bytes{246});
  EXPECT_EQ(sim.exchange({0xC2})[0], 44);
}

TEST(BootloaderTest, PagesBeyondTheApplicationAreaAreRefused) {
  Options o;
  o.startInBootloader = true;
  Simulator sim(o);
  Bytes stream{245};
  // Page commands without any data words are enough to move through the area, one acknowledgement
  // each. The next page after the last one that fits must get 21.
  for (int p = 0; p < ProgBootloader::kAppBytes / 256; ++p) stream.push_back(248);
  const Bytes acks = sim.exchange(stream);
  EXPECT_EQ(acks, repeat(6, ProgBootloader::kAppBytes / 256));
  EXPECT_EQ(sim.exchange({248}), Bytes{21});
}

}  // namespace
}  // namespace vardo::sim::test
