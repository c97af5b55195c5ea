// SPDX-License-Identifier: GPL-3.0-or-later
// A line of several PCs on one PostgreSQL store: two stations (program folders) with a gang of
// two bays each share one serial pool and one record; a server stopped with boards in hand loses
// no result and repeats no number. A real server of the test's own, vardo-cli and vardo-sim as
// processes.
#include "CliProcess.h"
#include "GangEvents.h"

#include "support/PgServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;
using namespace std::chrono_literals;

std::vector<Json> jsonLines(const std::string& text) {
  std::vector<Json> out;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const Json j = Json::parse(text.substr(at, end - at), nullptr, false);
    if (j.is_object()) out.push_back(j);
  }
  return out;
}



// A gang of a station: its bays' simulators and the operator who swaps their boards.
struct Line {
  Station station;
  std::vector<std::unique_ptr<SimProcess>> sims;
  pid_t gang = -1;
  std::vector<size_t> swapped, off;

  Line(const std::string& folder, int bays, const std::vector<std::string>& simOptions) : station(folder) {
    station.write("serial.bin", serialImage());
    for (int b = 0; b < bays; ++b) {
      sims.push_back(std::make_unique<SimProcess>(folder + "/sim" + std::to_string(b), simOptions));
    }
    swapped.assign(size_t(bays), 0);
    off.assign(size_t(bays), 0);
  }
  void start(std::vector<std::string> args) {
    for (const auto& sim : sims) args.insert(args.end(), {"--port", sim->link});
    gang = station.start(args);
  }
  // One look at the events: a board with its result is taken off, the next one put on once the
  // bay saw the empty cable. True when every bay has had `boards` results.
  bool operate(size_t boards) {
    const std::vector<Json> e = jsonLines(station.read("cli.out"));
    bool done = true;
    for (size_t b = 0; b < sims.size(); ++b) {
      const int bay = int(b) + 1;
      const size_t results = countOf(e, bay, "result");
      if (results < boards) done = false;
      if (swapped[b] + 1 >= boards) continue;
      if (!off[b] && results > swapped[b]) {
        sims[b]->swapBoard();
        off[b] = 1;
      } else if (off[b] && countOf(e, bay, "waiting", "for", "board") > swapped[b]) {
        sims[b]->swapBoard();
        off[b] = 0;
        ++swapped[b];
      }
    }
    return done;
  }
};

class LineStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new PgServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->ok()) << server->error();
    const std::string database = "cli" + std::to_string(++databases);
    server->sql("CREATE DATABASE " + database);
    conninfo = server->conninfo(database) + " connect_timeout=3";
  }
  static PgServer* server;
  static int databases;
  TempDir dir;
  std::string conninfo;
};

PgServer* LineStoreTest::server = nullptr;
int LineStoreTest::databases = 0;

TEST_F(LineStoreTest, TwoStationsOfTwoBaysOnOnePoolGiveUniqueNumbersAndOneRecord) {
  Line a(dir.file("pc1"), 2, {"--processor", "20"}), b(dir.file("pc2"), 2, {"--processor", "20"});
  CliResult r = a.station.run({"store", "init", "--store", conninfo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> gang{"gang", "serial.bin", "--format", "bin", "--store", conninfo, "--pool", "line",
                                      "--repeat", "4", "--json"};
  std::vector<std::string> first = gang, second = gang;
  first.insert(first.end(), {"--station", "1", "--serial", "500"});
  second.insert(second.end(), {"--station", "2"});
  a.start(first);
  std::this_thread::sleep_for(200ms);  // the pool starts at 500 before the second PC takes from it
  b.start(second);
  bool done = false;
  for (int i = 0; i < 3000 && !done; ++i) {
    done = a.operate(4) & b.operate(4);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(done) << a.station.read("cli.out") << b.station.read("cli.out");
  const CliResult ra = a.station.finish(a.gang), rb = b.station.finish(b.gang);
  EXPECT_EQ(ra.exitCode, 0) << ra.err;
  EXPECT_EQ(rb.exitCode, 0) << rb.err;

  // Sixteen boards, sixteen numbers from 500 on, each once, whichever PC took it.
  std::set<int> numbers;
  for (const CliResult* res : {&ra, &rb}) {
    for (const Json& e : jsonLines(res->out)) {
      if (e.value("event", "") != "result") continue;
      EXPECT_EQ(e["result"], "pass") << e.dump();
      EXPECT_TRUE(numbers.insert(std::stoi(e["serial"].get<std::string>().substr(2))).second) << e.dump();
    }
  }
  ASSERT_EQ(numbers.size(), 16u);
  EXPECT_EQ(*numbers.begin(), 500);
  EXPECT_EQ(*numbers.rbegin(), 515);

  // One record of the line, read by a supervisor on a third PC.
  Station supervisor(dir.file("supervisor"));
  r = supervisor.run({"record", "--store", conninfo, "--pool", "line", "--json", "--export", "line.jsonl"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const Json summary = Json::parse(r.out);
  EXPECT_EQ(summary["summary"]["passed"], 16);
  EXPECT_EQ(summary["summary"]["outcome_unknown"], 0);
  EXPECT_EQ(summary["serial_ranges"].size(), 2u);
  EXPECT_EQ(jsonLines(supervisor.read("line.jsonl")).size(), 32u);  // started and result of each board
  r = supervisor.run({"store", "status", "--store", conninfo});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("line"));
  EXPECT_THAT(r.out, HasSubstr("516"));
}

// The server stops (as at a power cut) while a board is being programmed: the board is finished,
// its result waits in the program folder and is delivered when the server is back; the loop
// waits for the store as for a programmer and goes on; no number is given twice.
TEST_F(LineStoreTest, AServerStoppedWithABoardInHandLosesNoResultAndRepeatsNoNumber) {
  Line a(dir.file("pc1"), 1, {"--processor", "20", "--pace"});
  CliResult r = a.station.run({"store", "init", "--store", conninfo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  a.start({"gang", "serial.bin", "--format", "bin", "--store", conninfo, "--repeat", "3", "--json", "--serial", "41",
           "--station", "7"});
  // Board 1 in hand: the server goes.
  for (int i = 0; i < 1500 && countOf(jsonLines(a.station.read("cli.out")), 1, "serial") == 0; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(server->stop());
  bool lost = false;
  for (int i = 0; i < 3000; ++i) {
    const std::vector<Json> e = jsonLines(a.station.read("cli.out"));
    lost = countOf(e, 1, "store_lost") > 0;
    if (lost) break;
    a.operate(3);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(lost) << a.station.read("cli.out");
  EXPECT_THAT(a.station.read("StoreSpool.jsonl"), HasSubstr("07000041"));
  ASSERT_TRUE(server->start());
  bool done = false;
  for (int i = 0; i < 3000 && !done; ++i) {
    done = a.operate(3);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(done) << a.station.read("cli.out");
  r = a.station.finish(a.gang);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<Json> e = jsonLines(r.out);
  EXPECT_EQ(countOf(e, 1, "store_back"), 1u);

  r = a.station.run({"record", "--store", conninfo, "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const Json summary = Json::parse(r.out);
  EXPECT_EQ(summary["summary"]["passed"], 3) << r.out;
  EXPECT_EQ(summary["summary"]["outcome_unknown"], 0) << r.out;
  EXPECT_EQ(summary["serial_ranges"][0]["first"], "07000041");
  EXPECT_EQ(summary["serial_ranges"][0]["last"], "07000043");
  EXPECT_TRUE(summary["repeated_serials"].empty());
}

// A store that cannot be reached refuses before any bay or chip, naming host and database; a
// password in the connection string shows nowhere.
TEST_F(LineStoreTest, AnUnreachableStoreRefusesBeforeAnyChipAndHidesThePassword) {
  Line a(dir.file("pc1"), 1, {"--processor", "20"});
  const std::string wrong = server->conninfo("no_such_db") + " password=s3cret connect_timeout=3";
  for (const std::string command : {"gang", "program"}) {
    SCOPED_TRACE(command);
    const CliResult r = a.station.run({command, "serial.bin", "--format", "bin", "--port", a.sims[0]->link,
                                       "--store", wrong, "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("no_such_db"));
    EXPECT_THAT(r.err, HasSubstr(server->socketFolder()));
    EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos) << r.out << r.err;
  }
  a.sims[0]->stop();
  EXPECT_THAT(readFile(dir.file("pc1/sim0/sim.err")), HasSubstr("vardo-sim: 0 bytes in"));
}

}  // namespace
}  // namespace vardo::test
