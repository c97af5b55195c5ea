// SPDX-License-Identifier: GPL-3.0-or-later
// A board's record entry is on the disk before the chip is touched: a record that cannot take
// it refuses the board with the chip as it was, a board killed mid-run is of unknown outcome
// (never passed, its number never given again), and a loop started again does not program the
// passed board still on the cable a second time. Against vardo-sim on a pseudo-terminal.
#include "CliProcess.h"

#include "support/SmallTmpfs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

std::vector<Json> entries(const std::string& text) {
  std::vector<Json> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(Json::parse(text.substr(at, end - at)));
  }
  return lines;
}

class WriteAheadTest : public StationTest {
 protected:
  WriteAheadTest() {
    std::string image = imageWithBlock(300, 64, 7, 9, 20, "BOARD");
    image.replace(200, 4, "\xA5\x55\xAA\x01");
    station.write("serial.bin", image);
  }
  std::vector<std::string> program(const std::string& link, const std::string& record, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"program", "serial.bin", "--format", "bin", "--port", link, "--record", record,
                                  "--station", "7"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

// The started entry comes first; when it cannot be written (a full disk) the chip keeps what it
// held and the serial number stays free.
TEST_F(WriteAheadTest, ARecordThatCannotTakeTheStartedEntryRefusesBeforeTheChip) {
  SmallTmpfs disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  SimProcess sim(dir.file("sim"), {"--processor", "20"});
  CliResult r = station.run(program(sim.link, disk.file("rec.jsonl"), {"--no-lock", "--serial", "41"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<Json> lines = entries(readFile(disk.file("rec.jsonl")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["entry"], "started");
  EXPECT_EQ(lines[0]["serial"], "07000041");
  EXPECT_EQ(lines[0]["station"], 7);
  EXPECT_EQ(lines[1]["board"], lines[0]["board"]);
  EXPECT_EQ(lines[1]["result"], "pass");

  // A record that needs a page of a full disk.
  SimProcess fresh(dir.file("fresh"), {"--processor", "20", "--state", dir.file("state")});
  disk.fill();
  r = station.run(program(fresh.link, disk.file("full.jsonl"), {"--no-lock"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("the record " + disk.file("full.jsonl") + " has no room for the lines of another board"));
  EXPECT_EQ(r.err.find("plan:"), std::string::npos) << r.err;
  fresh.stop();
  const std::string chip = readFile(dir.file("state") + "/target.bin");
  ASSERT_FALSE(chip.empty());
  EXPECT_EQ(chip.find_first_not_of('\xFF'), std::string::npos) << "the refused board's chip was changed";
  disk.unfill();
  r = station.run(program(sim.link, disk.file("rec.jsonl"), {"--no-lock"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(entries(readFile(disk.file("rec.jsonl"))).back()["serial"], "07000042");  // 42 was not used
}

// kill -9 in the middle of a board: its started entry stays, `record` counts it as of unknown
// outcome, and its number goes to no other board.
TEST_F(WriteAheadTest, ABoardKilledMidRunIsOfUnknownOutcomeAndKeepsItsNumber) {
  SimProcess sim(dir.file("sim"), {"--processor", "20", "--pace"});
  const pid_t cli = station.start(program(sim.link, "rec.jsonl", {"--serial", "41"}));
  ASSERT_TRUE(waitForText(station, "rec.jsonl", "\"started\"")) << station.read("cli.err");
  ::kill(cli, SIGKILL);
  exitCodeOf(cli);
  CliResult r = station.run(program(sim.link, "rec.jsonl"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = station.run({"record", "rec.jsonl", "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const Json summary = Json::parse(r.out);
  EXPECT_EQ(summary["summary"]["outcome_unknown"], 1);
  EXPECT_EQ(summary["summary"]["passed"], 1);
  EXPECT_EQ(summary["outcome_unknown"][0]["serial"], "07000041");
  EXPECT_EQ(summary["serial_ranges"][0]["first"], "07000042");
  r = station.run({"record", "rec.jsonl"});
  EXPECT_THAT(r.out, HasSubstr("outcome unknown 1"));
  EXPECT_THAT(r.out, HasSubstr("OUTCOME UNKNOWN: board started "));
}

// Ctrl-C after a board passed, the same loop started again with the board still on the cable:
// it asks for the board to be taken off instead of programming it again.
TEST_F(WriteAheadTest, ALoopStartedAgainDoesNotProgramThePassedBoardOnTheCable) {
  SimProcess sim(dir.file("sim"), {"--processor", "20"});
  const std::vector<std::string> loop = program(sim.link, "rec.jsonl", {"--repeat", "--serial", "41"});
  pid_t cli = station.start(loop);
  ASSERT_TRUE(waitForText(station, "cli.out", "board 1: serial 07000041: pass")) << station.read("cli.err");
  ::kill(cli, SIGINT);
  EXPECT_EQ(exitCodeOf(cli), 130);

  cli = station.start(program(sim.link, "rec.jsonl", {"--repeat", "2"}));
  ASSERT_TRUE(waitForText(station, "cli.err", "board already programmed (serial 07000041): take it off"))
      << station.read("cli.err");
  sim.swapBoard();  // taken off
  ASSERT_TRUE(waitForText(station, "cli.err", "no board on the cable; waiting for the first one ..."));
  sim.swapBoard();  // the next one
  ASSERT_TRUE(waitForText(station, "cli.out", "board 1: serial 07000042: pass"));
  ::kill(cli, SIGINT);
  EXPECT_EQ(exitCodeOf(cli), 130);

  // --program-present programs the board on the cable all the same.
  cli = station.start(program(sim.link, "rec.jsonl", {"--repeat", "1", "--program-present"}));
  EXPECT_EQ(exitCodeOf(cli), 0) << station.read("cli.err");
  std::multiset<std::string> passed;
  for (const Json& e : entries(station.read("rec.jsonl"))) {
    if (e.value("result", "") == "pass") passed.insert(e["serial"].get<std::string>());
  }
  EXPECT_EQ(passed, (std::multiset<std::string>{"07000041", "07000042", "07000043"}));
}

}  // namespace
}  // namespace vardo::test
