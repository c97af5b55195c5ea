// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli's slot commands against vardo-sim: the slot scheme switches every time, and a store
// uses the program's settings as the program does.
#include "cli/CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;

using SlotCommandsTest = StationTest;

// The switch is the last command of its connection; the connection check that follows opens
// the port again at once, which must not throw that command away before the programmer read it.
// Twenty switches, on two programmers side by side.
TEST_F(SlotCommandsTest, TheSlotSchemeSwitchesEveryTime) {
  Station other(dir.file("other"));
  SimProcess sim(dir.path(), {"--state", dir.file("state")});
  SimProcess otherSim(dir.file("other"), {});
  auto alternate = [](Station& s, const std::string& link, std::vector<std::string>& faults) {
    for (int i = 0; i < 10; ++i) {
      const std::string count = i % 2 == 0 ? "4" : "16";
      const CliResult r = s.run({"slot-scheme", count, "--port", link});
      if (r.exitCode != 0 || std::count(r.out.begin(), r.out.end(), '\n') != std::stoi(count)) {
        faults.push_back("switch " + std::to_string(i) + " to " + count + ": " + r.err);
      }
    }
  };
  std::vector<std::string> faults, otherFaults;
  std::thread side(alternate, std::ref(other), otherSim.link, std::ref(otherFaults));
  alternate(station, sim.link, faults);
  side.join();
  EXPECT_THAT(faults, ::testing::IsEmpty());
  EXPECT_THAT(otherFaults, ::testing::IsEmpty());
  sim.stop();
  EXPECT_THAT(readFile(dir.file("state/storage.txt")), HasSubstr("slots 16\n"));
}

// An image without information block: the slot header carries the fuses of the settings
// (EF D9 FF by default), and a good store beyond 8 KiB is a success.
TEST_F(SlotCommandsTest, AStoreTakesTheProgramSettings) {
  SimProcess sim(dir.path(), {"--state", dir.file("state")});
  std::string image;
  for (int i = 0; i < 12 * 1024; ++i) image.push_back(char((i * 11 + 5) & 0xFF));
  station.write("big.bin", image);
  const CliResult r = station.run({"slot-store", "2", "big.bin", "--format", "bin", "--port", sim.link});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("P.: 2 --> "));
  sim.stop();
  std::string storage;
  for (int sector = 0; sector < 16; ++sector) {
    char name[32];
    std::snprintf(name, sizeof name, "state/storage-%02d.bin", sector);
    storage += readFile(dir.file(name));
  }
  const std::string length = std::string("\x00\x30\x00", 3);  // 12288 bytes, little-endian
  EXPECT_NE(storage.find(length + "\xEF\xD9\xFF"), std::string::npos) << "no slot header with the settings' fuses";
}

}  // namespace
}  // namespace vardo::test
