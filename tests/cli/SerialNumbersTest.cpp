// SPDX-License-Identifier: GPL-3.0-or-later
// Serial numbers at a production line: two vardo-cli processes that share the program folder,
// each programming boards on its own simulated programmer, never hand out the same number and
// each names the number its chip holds; a number that cannot be reserved (a full or read-only
// folder, a damaged counter, a number out of range) refuses the run before any device command.
#include "cli/CliProcess.h"
#include "support/SmallTmpfs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::json;

// A small image with a serial-number area (marker A5 55 AA 01) in the middle: the serial text
// lands at 0x44 .. 0x4B.
std::string imageWithSerialArea() {
  std::string image;
  for (int i = 0; i < 160; ++i) image.push_back(char((i * 3 + 1) & 0x7F));
  image.replace(0x40, 4, "\xA5\x55\xAA\x01");
  return image;
}

const std::vector<std::string> kProgram = {"program", "board.bin", "--format", "bin", "--processor", "20", "--no-lock"};

std::vector<std::string> programOn(const std::string& link, std::vector<std::string> more = {}) {
  std::vector<std::string> args = kProgram;
  args.insert(args.end(), {"--port", link});
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The serial text the simulator's chip holds (its state saved at the simulator's end).
std::string chipSerial(const std::string& stateFolder) { return readFile(stateFolder + "/target.bin").substr(0x44, 8); }

// What the simulator that ran in `folder` received, as it says at its end.
std::string simTraffic(const std::string& folder) {
  const std::string err = readFile(folder + "/sim.err");
  const auto at = err.find("vardo-sim: ");
  return at == std::string::npos ? err : err.substr(at, err.find(',', at) - at);
}

std::string settingsFileWithLine(const std::string& bytes, int n, const std::string& value) {
  std::string s = bytes;
  std::size_t at = 0;
  for (int line = 1; line < n; ++line) at = s.find('\n', at) + 1;
  s.replace(at, s.find('\r', at) - at, value);
  return s;
}

TEST(SerialNumbersTest, TwoProcessesSharingTheFolderNeverRepeatANumber) {
  constexpr int kBoards = 20;
  TempDir dir;
  Station station(dir.file("station"));
  station.write("board.bin", imageWithSerialArea());
  fs::create_directories(dir.file("state0"));
  fs::create_directories(dir.file("state1"));
  SimProcess first(dir.file("station"), {"--processor", "20", "--state", dir.file("state0")});
  SimProcess second(dir.path(), {"--processor", "20", "--state", dir.file("state1")});

  std::vector<int> failures(2, 0);
  // Per line: what each run named, in order (plan and result).
  std::vector<std::vector<std::string>> planned(2), programmed(2);
  auto line = [&](int which, const std::string& link) {
    const std::string tag = "line" + std::to_string(which);
    for (int board = 0; board < kBoards; ++board) {
      const pid_t pid = spawn(station.cli(), programOn(link, {"--json"}), dir.file("station"), tag);
      if (exitCodeOf(pid) != 0) ++failures[size_t(which)];
      const Json r = Json::parse(station.read(tag + ".out"), nullptr, false);
      if (r.is_discarded() || !r["serial"].is_object() || !r["serial_programmed"].is_string()) continue;
      planned[size_t(which)].push_back(r["serial"]["text"]);
      programmed[size_t(which)].push_back(r["serial_programmed"]);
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

  // What the runs printed is what the journal and the chips hold: each number once, the plan's
  // number the one programmed.
  std::set<std::string> printed, journalled;
  for (int n : numbers) journalled.insert("01" + std::string(6 - std::to_string(n).size(), '0') + std::to_string(n));
  for (int which : {0, 1}) {
    ASSERT_EQ(programmed[size_t(which)].size(), size_t(kBoards));
    EXPECT_EQ(planned[size_t(which)], programmed[size_t(which)]);
    printed.insert(programmed[size_t(which)].begin(), programmed[size_t(which)].end());
  }
  EXPECT_EQ(printed, journalled);
  first.stop();
  second.stop();
  EXPECT_EQ(chipSerial(dir.file("state0")), programmed[0].back());
  EXPECT_EQ(chipSerial(dir.file("state1")), programmed[1].back());
}

// The example image with a serial-number area (examples/atmega128-serial.hex, an ATmega128
// application with the area right behind its code, at 0x10C): programmed into the simulator's
// ATmega128, the chip holds the serial text at offset 4 of the area, the date and time at 20, the
// variant at 38, and the image's own bytes everywhere else.
TEST(SerialNumbersTest, TheExampleImageGetsItsSerialTextAtOffsetFour) {
  TempDir dir;
  Station station(dir.file("station"));
  // A copy: the patched image is saved beside the image file.
  station.write("serial.hex", readFile(std::string(VARDO_SOURCE_DIR) + "/examples/atmega128-serial.hex"));
  fs::create_directories(dir.file("state"));
  SimProcess sim(dir.path(), {"--state", dir.file("state")});
  CliResult r = station.run({"info", "--format", "intel", "--map", "serial.hex"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nserialarea=0x00010C 0x000145\n"));
  r = station.run({"convert", "--from", "intel", "--to", "bin", "serial.hex", "serial.bin"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string image = station.read("serial.bin");
  ASSERT_EQ(image.size(), 0x146u);
  r = station.run({"program", "serial.hex", "--format", "intel", "--port", sim.link, "--station", "7", "--serial",
                   "41", "--variant", "ORDER-A1", "--no-lock"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  sim.stop();
  const std::string chip = readFile(dir.file("state") + "/target.bin").substr(0, image.size());
  ASSERT_EQ(chip.size(), image.size());
  constexpr size_t area = 0x10C;
  EXPECT_EQ(chip.substr(0, area + 4), image.substr(0, area + 4));  // the code and the marker
  EXPECT_EQ(chip.substr(area + 4, 8), "07000041");
  EXPECT_EQ(chip.substr(area + 12, 8), image.substr(area + 12, 8));
  EXPECT_TRUE(std::regex_match(chip.substr(area + 20, 18), std::regex("[0-9][0-9./:-]{16}.*"))) << chip.substr(area + 20, 18);
  EXPECT_EQ(chip.substr(area + 38, 8), "ORDER-A1");
  EXPECT_EQ(chip.substr(area + 46, 12), std::string(12, '\0'));  // never written
}

class SerialRefusalTest : public StationTest {
 protected:
  SerialRefusalTest() { station.write("board.bin", imageWithSerialArea()); }
  // One good run on a simulator of its own: the settings file exists with counter 101.
  void firstBoard() {
    fs::create_directories(dir.file("first"));
    SimProcess sim(dir.file("first"), {"--processor", "20"});
    const CliResult r = station.run(programOn(sim.link));
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
};

// The program folder on a full file system: no number can be written ahead, so neither run
// programs a chip - the recipe that once programmed 01000101 twice with exit 0.
TEST_F(SerialRefusalTest, AFullFolderRefusesBeforeAnyDeviceCommand) {
  SmallTmpfs tmpfs;
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why();
  ::setenv("VARDO_HOME", tmpfs.path().c_str(), 1);
  firstBoard();
  tmpfs.fill();
  fs::create_directories(dir.file("second"));
  SimProcess sim(dir.file("second"), {"--processor", "20"});
  for (int run = 0; run < 2; ++run) {
    const CliResult r = station.run(programOn(sim.link));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("The serial number cannot be reserved: " + tmpfs.file("DefaultW.dat") +
                                 " cannot be written (the disk is full). Nothing is programmed."));
    EXPECT_THAT(r.err, Not(HasSubstr("plan:")));
  }
  ::unsetenv("VARDO_HOME");
  sim.stop();
  EXPECT_EQ(simTraffic(dir.file("second")), "vardo-sim: 0 bytes in");
  tmpfs.unfill();
  EXPECT_EQ(readFile(tmpfs.file("DefaultW.dat")).find("\r\n101\r\n") != std::string::npos, true);
}

// The same for a folder its user made read-only (root would write it anyway).
TEST_F(SerialRefusalTest, AReadOnlyFolderRefusesBeforeAnyDeviceCommand) {
  firstBoard();
  fs::create_directories(dir.file("second"));
  SimProcess sim(dir.file("second"), {"--processor", "20"});
  // The programmer is reachable for that user: only the folder stands in the way.
  ::chmod(fs::canonical(sim.link).c_str(), 0666);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.file("second").c_str(), 0755);
  // The station's files become the user's own (not its vardo-cli: a hard link of the build's).
  for (const auto& entry : fs::directory_iterator(dir.file("station"))) {
    if (entry.path().filename() != "vardo-cli") {
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }
  }
  ASSERT_EQ(::chown(dir.file("station").c_str(), 65534, 65534), 0);
  ::chmod(dir.file("station").c_str(), 0555);
  for (int run = 0; run < 2; ++run) {
    const CliResult r = station.runAsNobody(programOn(sim.link));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("The serial number cannot be reserved: " + dir.file("station/DefaultW.dat") +
                                 " cannot be written (the folder is not writable). Nothing is programmed."));
  }
  ::chmod(dir.file("station").c_str(), 0755);
  sim.stop();
  EXPECT_EQ(simTraffic(dir.file("second")), "vardo-sim: 0 bytes in");
  const std::string history = station.read("HistoryW.TXT");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
}

// A counter line that cannot be read never restarts numbering; a number set by hand repairs it,
// and one that the journal already names is warned about.
TEST_F(SerialRefusalTest, ADamagedCounterWaitsForANumberSetByHand) {
  firstBoard();
  station.write("DefaultW.dat", settingsFileWithLine(station.read("DefaultW.dat"), 95, "12x7"));
  SimProcess sim(dir.path(), {"--processor", "20"});
  CliResult r = station.run(programOn(sim.link));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("line 95 of " + dir.file("station/DefaultW.dat") + " reads \"12x7\""));
  r = station.run(programOn(sim.link, {"--serial", "100", "--json"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("warning: Serial number 100 already appears in " + dir.file("station/HistoryW.TXT") +
                               " (line 1)"));
  EXPECT_EQ(Json::parse(r.out)["serial_programmed"], "01000100");
  r = station.run(programOn(sim.link, {"--json"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["serial_programmed"], "01000101");
}

// Two digits of station, six of number: --station 100 with 501 would patch 10000050 (station 10's
// 50), and the number after 999999 would patch 01100000 (a repeat of 100000).
TEST_F(SerialRefusalTest, StationAndSerialStayInTheirRange) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  CliResult r = station.run(programOn(sim.link, {"--station", "100", "--serial", "501"}));
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_THAT(r.err, HasSubstr("--station takes 1..99"));
  r = station.run(programOn(sim.link, {"--serial", "1000000"}));
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_THAT(r.err, HasSubstr("--serial takes 0..999999"));
  r = station.run(programOn(sim.link, {"--station", "5", "--serial", "999999", "--json"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["serial_programmed"], "05999999");
  r = station.run(programOn(sim.link));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Serial number 1000000 is outside 0 .. 999999"));
  // A station the settings file holds from before is refused the same way.
  station.write("DefaultW.dat", settingsFileWithLine(station.read("DefaultW.dat"), 96, "100"));
  r = station.run(programOn(sim.link, {"--serial", "7"}));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Programmer number 100 is outside 1 .. 99"));
}

// Board after board: when the next number cannot be reserved, the loop ends there, without a
// command to the next board, and the record shows the refused board.
TEST_F(SerialRefusalTest, ALoopEndsAtTheFirstBoardWithoutANumber) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  const pid_t cli = station.start(programOn(sim.link, {"--serial", "999999", "--repeat", "3", "--record", "rec.jsonl"}));
  for (int i = 0; i < 3000 && station.read("cli.out").find("board 1:") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sim.swapBoard();  // taken off
  for (int i = 0; i < 3000 && station.read("cli.err").find("no board on the cable") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sim.swapBoard();  // the next one put on
  const CliResult r = station.finish(cli);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("board 1: serial 01999999: pass: [0-9.]+ s\n"
                                                 "board 2: no serial number: FAIL: [0-9.]+ s\n"
                                                 "boards 2: passed 1, failed 1\n")))
      << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("Serial number 1000000 is outside 0 .. 999999"));
  const std::string record = station.read("rec.jsonl");
  // Board 1's started and result lines, and the refused board's result line: it was never started.
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 3) << record;
  EXPECT_EQ(record.find("\"entry\":\"started\""), record.rfind("\"entry\":\"started\"")) << record;
  EXPECT_THAT(record, HasSubstr("\"programmed_sha256\":null"));
}

}  // namespace
}  // namespace vardo::test
