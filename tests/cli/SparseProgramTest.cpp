// SPDX-License-Identifier: GPL-3.0-or-later
// After the chip erase, programming leaves out the pages that hold only 0xFF: vardo-cli program
// against vardo-sim with --state, whose saved flash must be what a run sending every page leaves
// (the image, 0xFF after it up to the chip's end).
#include "cli/CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr size_t kChipBytes = 8192;  // ATMEGA 8 (64-byte pages) and AT 90S 8515

// `size` bytes of 0xFF with pattern bytes (never 0xFF) in the [from, to) ranges.
std::string sparseImage(size_t size, const std::vector<std::pair<size_t, size_t>>& data) {
  std::string image(size, '\xFF');
  for (const auto& [from, to] : data) {
    for (size_t a = from; a < to; ++a) image[a] = char((a * 7 + a / 64 + 1) % 255);
  }
  return image;
}

std::string paddedToChip(std::string image) {
  image.resize(kChipBytes, '\xFF');
  return image;
}

// Bytes the simulator received in its run (its exit line).
long long bytesIn(const std::string& simErr) {
  const size_t at = simErr.find("vardo-sim: ");
  return at == std::string::npos ? -1 : std::atoll(simErr.c_str() + at + 11);
}

using SparseProgramTest = StationTest;

struct SparseCase {
  const char* name;
  std::string processor;
  std::string firmware;  // 43: the verify reads byte by byte; 50: in blocks of 16
  std::string image;
  std::string planLine;  // empty: the byte-wise family has no pages
};

TEST_F(SparseProgramTest, TheChipHoldsWhatARunSendingEveryPageLeaves) {
  std::string serialImage = sparseImage(1088, {{0, 64}, {1024, 1088}});
  serialImage.replace(0x200, 4, "\xA5\x55\xAA\x01");  // the serial-number area, in page 8 alone
  const std::vector<SparseCase> cases{
      {"gaps at page edges", "20", "50", sparseImage(1088, {{0, 64}, {192, 256}, {1024, 1088}}), "pages to send: 3 of 17"},
      {"a gap of one page", "20", "43", sparseImage(192, {{0, 64}, {128, 192}}), "pages to send: 2 of 3"},
      {"the last page erased", "20", "50", sparseImage(320, {{0, 256}}), "pages to send: 4 of 5"},
      {"gaps inside pages", "20", "43", sparseImage(311, {{0, 100}, {300, 311}}), "pages to send: 3 of 5"},
      {"a serial area in an erased page", "20", "50", serialImage, "pages to send: 3 of 17"},
      {"byte-wise, runs of 0xFF", "5", "50", sparseImage(600, {{0, 3}, {5, 64}, {66, 67}, {300, 600}}), ""},
  };
  for (const SparseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.file(std::string("sim-") + c.name);
    station.write("fw.bin", c.image);
    SimProcess sim(folder, {"--processor", c.processor, "--firmware-version", c.firmware, "--state", folder + "/state"});
    const CliResult r = station.run({"program", "fw.bin", "--format", "bin", "--processor", c.processor, "--port",
                                     sim.link, "--serial", "5", "--station", "7"});
    sim.stop();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (c.planLine.empty()) {
      EXPECT_THAT(r.err, Not(HasSubstr("pages to send")));
    } else {
      EXPECT_THAT(r.err, HasSubstr(c.planLine));
    }
    std::string chip = readFile(folder + "/state/target.bin");
    ASSERT_EQ(chip.size(), kChipBytes);
    std::string expected = paddedToChip(c.image);
    if (c.image == serialImage) {
      // The patched serial text (station 7, number 5) is in the page that held only the marker.
      EXPECT_EQ(chip.substr(0x204, 8), "07000005");
      expected.replace(0x204, 58 - 4, chip.substr(0x204, 58 - 4));
    }
    EXPECT_EQ(chip, expected);
  }
}

// Without the erase nothing is known of the chip's cells: every page of the span is sent.
TEST_F(SparseProgramTest, ARunWithoutEraseSendsEveryPage) {
  const std::string image = sparseImage(2048, {{0, 64}, {1984, 2048}});
  station.write("fw.bin", image);
  long long sent[2] = {};
  for (const bool erase : {true, false}) {
    SCOPED_TRACE(erase ? "erase" : "no erase");
    const std::string folder = dir.file(erase ? "erase" : "no-erase");
    SimProcess sim(folder, {"--processor", "20", "--state", folder + "/state"});
    std::vector<std::string> args{"program", "fw.bin", "--format", "bin", "--processor", "20", "--port", sim.link};
    if (!erase) args.push_back("--no-erase");
    const CliResult r = station.run(args);
    sim.stop();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr(erase ? "pages to send: 2 of 32" : "pages to send: 32 of 32"));
    EXPECT_EQ(readFile(folder + "/state/target.bin"), paddedToChip(image));
    sent[erase ? 0 : 1] = bytesIn(readFile(folder + "/sim.err"));
  }
  // Each 8 bytes loaded cost 9 bytes on the wire: without the erase all 2048 are loaded.
  EXPECT_GE(sent[1], 2048 * 9 / 8);
  EXPECT_LT(sent[0], sent[1] / 3);
}

// A worn cell that the erase did not set stays in a page that is not sent: the verify of the
// pages sent passes, the verify of all pages finds it.
TEST_F(SparseProgramTest, VerifyAllFindsACellTheEraseMissed) {
  const std::string image = sparseImage(2048, {{0, 64}, {1984, 2048}});
  station.write("fw.bin", image);
  const std::string state = dir.file("state");
  fs::create_directories(state);
  {
    SimProcess blank(dir.file("blank"), {"--processor", "20", "--state", state});
  }
  std::string chip = readFile(state + "/target.bin");
  ASSERT_EQ(chip.size(), kChipBytes);
  chip[1000] = '\x00';
  dir.write("state/target.bin", chip);

  for (const char* firmware : {"43", "50"}) {
    SCOPED_TRACE(firmware);
    for (const bool all : {false, true}) {
      const std::string folder = dir.file(std::string("sim") + firmware + (all ? "-all" : ""));
      fs::create_directories(folder);
      fs::copy(state, folder + "/state", fs::copy_options::recursive);
      SimProcess sim(folder, {"--processor", "20", "--firmware-version", firmware, "--weak-erase", "1000", "--state",
                              folder + "/state"});
      std::vector<std::string> args{"program", "fw.bin", "--format", "bin", "--processor", "20", "--port", sim.link};
      if (all) args.push_back("--verify-all");
      const CliResult r = station.run(args);
      if (!all) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_THAT(r.err, HasSubstr("verify yes (all pages)"));
      EXPECT_THAT(r.err, HasSubstr("first difference at 0x0003E8: expected 0xFF, read 0x00; 1 byte differs"));
    }
  }
  EXPECT_EQ(station.run({"program", "fw.bin", "--port", "x", "--no-verify", "--verify-all"}).exitCode, 2);
}

}  // namespace
}  // namespace vardo::test
