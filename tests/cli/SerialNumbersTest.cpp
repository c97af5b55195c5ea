// SPDX-License-Identifier: GPL-3.0-or-later
// Two vardo-cli processes that share the program folder, each programming boards on its own
// simulated programmer, never hand out the same serial number.
#include "cli/CliProcess.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vardo::test {
namespace {

// A small image with a serial-number area (marker A5 55 AA 01) in the middle.
std::string imageWithSerialArea() {
  std::string image;
  for (int i = 0; i < 160; ++i) image.push_back(char((i * 3 + 1) & 0x7F));
  image.replace(0x40, 4, "\xA5\x55\xAA\x01");
  return image;
}

TEST(SerialNumbersTest, TwoProcessesSharingTheFolderNeverRepeatANumber) {
  constexpr int kBoards = 20;
  TempDir dir;
  Station station(dir.file("station"));
  station.write("board.bin", imageWithSerialArea());
  SimProcess first(dir.file("station"), {"--processor", "20"});
  SimProcess second(dir.path(), {"--processor", "20"});

  std::vector<int> failures(2, 0);
  auto line = [&](int which, const std::string& link) {
    for (int board = 0; board < kBoards; ++board) {
      const pid_t pid = spawn(station.cli(),
                              {"program", "board.bin", "--format", "bin", "--processor", "20", "--no-lock", "--port", link},
                              dir.file("station"), "line" + std::to_string(which));
      if (exitCodeOf(pid) != 0) ++failures[size_t(which)];
    }
  };
  std::thread a(line, 0, first.link), b(line, 1, second.link);
  a.join();
  b.join();
  EXPECT_EQ(failures, std::vector<int>(2, 0)) << station.read("line0.err") << station.read("line1.err");

  const std::string history = station.read("HistoryW.TXT");
  const std::regex serial("SerNr : (-?[0-9]+)\r\n");
  std::multiset<int> numbers;
  for (auto it = std::sregex_iterator(history.begin(), history.end(), serial); it != std::sregex_iterator(); ++it) {
    numbers.insert(std::stoi((*it)[1]));
  }
  ASSERT_EQ(numbers.size(), size_t(2 * kBoards));
  EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size()) << history;
  // No gaps either: the numbers of the settings' counter, from 100 on.
  EXPECT_EQ(*numbers.begin(), 100);
  EXPECT_EQ(*numbers.rbegin(), 100 + 2 * kBoards - 1);
}

}  // namespace
}  // namespace vardo::test
