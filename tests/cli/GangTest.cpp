// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli gang: several programmers on one PC at once, each a vardo-sim on a pseudo-terminal,
// boards swapped by hand (SIGUSR2) as the events of each bay ask for it.
#include "CliProcess.h"
#include "GangEvents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pty.h>
#include <poll.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;
using namespace std::chrono_literals;


// The gang's event lines (--json) in `text`; the closing report spans several lines and is left out.
std::vector<Json> eventsIn(const std::string& text) {
  std::vector<Json> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;
    const Json j = Json::parse(text.substr(pos, end - pos), nullptr, false);
    if (j.is_object() && j.contains("event")) out.push_back(j);
    pos = end + 1;
  }
  return out;
}

// The closing report: the JSON object that starts on the first line reading "{".
// The closing report: the last line, an object of its own like every event line before it.
Json reportIn(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return Json();
  const size_t start = text.rfind('\n', end) == std::string::npos ? 0 : text.rfind('\n', end) + 1;
  const Json report = Json::parse(text.substr(start, end + 1 - start), nullptr, false);
  return report.is_object() && report.contains("command") ? report : Json();
}


class GangTest : public StationTest {
 protected:
  GangTest() { station.write("serial.bin", serialImage()); }

  std::vector<Json> events() const { return eventsIn(station.read("cli.out")); }

  // Waits up to 30 s until `done` holds for the gang's events.
  template <typename Done>
  bool waitFor(Done done) {
    for (int i = 0; i < 1500; ++i) {
      if (done(events())) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Plays the operator at bay `bay` (1-based) of `sims`: after each board's result the board is
  // taken off and, once the bay sees the empty cable, the next one put on, until `boards` boards
  // have had their result; `onBoard(bay, n)` runs when board n starts.
  template <typename OnBoard>
  void operate(const std::vector<SimProcess*>& sims, const std::vector<size_t>& boards, OnBoard onBoard) {
    std::vector<size_t> swapped(sims.size(), 0), started(sims.size(), 0);
    std::vector<bool> off(sims.size(), false);
    for (int i = 0; i < 2500; ++i) {
      const std::vector<Json> e = events();
      bool finished = true;
      for (size_t b = 0; b < sims.size(); ++b) {
        const int bay = int(b) + 1;
        for (size_t n = countOf(e, bay, "board"); started[b] < n;) onBoard(bay, ++started[b]);
        const size_t results = countOf(e, bay, "result");
        if (swapped[b] + 1 >= boards[b]) continue;
        finished = false;
        if (!off[b] && results > swapped[b]) {
          sims[b]->swapBoard();  // taken off
          off[b] = true;
        } else if (off[b] && countOf(e, bay, "waiting", "for", "board") > swapped[b]) {
          sims[b]->swapBoard();  // the next one put on
          off[b] = false;
          ++swapped[b];
        }
      }
      if (finished) return;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "the bays did not get through their boards:\n" << station.read("cli.out");
  }
};

// Three bays, one with a faulty second board, one whose programmer stops answering in the middle
// of its second board; meanwhile a program run of its own on the same program folder. Every
// board gets a serial number no other board got, the one record holds them all.
TEST_F(GangTest, BaysRunSideBySideAndAFailingProgrammerStopsOnlyItsOwn) {
  SimProcess sim1(dir.file("a"), {"--processor", "20", "--faulty-board", "2"});
  SimProcess sim2(dir.file("b"), {"--processor", "20"});
  SimProcess sim3(dir.file("c"), {"--processor", "20", "--pace"});
  SimProcess solo(dir.file("d"), {"--processor", "20"});
  const pid_t gang = station.start({"gang", "serial.bin", "--format", "bin", "--port", sim1.link, "--port",
                                    sim2.link + ":12", "--port", sim3.link, "--station", "7", "--serial", "41",
                                    "--repeat", "3", "--record", "record.jsonl", "--operator", "ann", "--json"});
  const std::vector<std::string> soloArgs{"program", "serial.bin", "--format", "bin", "--port", solo.link,
                                          "--station", "7", "--record", "record.jsonl"};
  pid_t soloRun = spawn(station.cli(), soloArgs, dir.file("station"), "solo1");
  operate({&sim1, &sim2, &sim3}, {3, 3, 2}, [&](int bay, size_t board) {
    if (bay == 3 && board == 2) kill(sim3.pid(), SIGSTOP);  // the programmer hangs mid-board
    if (bay == 1 && board == 2) {
      EXPECT_EQ(exitCodeOf(soloRun), 0);
      soloRun = spawn(station.cli(), soloArgs, dir.file("station"), "solo2");
    }
  });
  // Bays 1 and 2 end; bay 3 had its second board fail and waits for a programmer that is gone.
  ASSERT_TRUE(waitFor([](const std::vector<Json>& e) {
    return countOf(e, 1, "summary") == 1 && countOf(e, 2, "summary") == 1 && countOf(e, 3, "result") == 2;
  })) << station.read("cli.out");
  EXPECT_EQ(exitCodeOf(soloRun), 0);
  kill(gang, SIGINT);
  const CliResult r = station.finish(gang);
  kill(sim3.pid(), SIGCONT);
  EXPECT_EQ(r.exitCode, 130) << r.err;  // stopped by Ctrl-C; the report names the failed boards
  EXPECT_THAT(r.err, HasSubstr("vardo-cli: stopped\n"));

  const Json report = reportIn(r.out);
  ASSERT_TRUE(report.is_object()) << r.out;
  const std::vector<std::pair<int, int>> counts{{2, 1}, {3, 0}, {1, 1}};
  for (size_t b = 0; b < 3; ++b) {
    SCOPED_TRACE(b + 1);
    const Json& bay = report["bays"][b];
    EXPECT_EQ(bay["passed"], counts[b].first);
    EXPECT_EQ(bay["failed"], counts[b].second);
    EXPECT_EQ(bay["result"], b == 1 ? "pass" : "fail");
  }
  EXPECT_EQ(report["bays"][1]["station"], 12);
  EXPECT_EQ(report["summary"], (Json{{"boards", 8}, {"passed", 6}, {"failed", 2}}));
  const std::vector<Json> e = eventsIn(r.out);
  EXPECT_EQ(countOf(e, 1, "result", "result", "fail"), 1U);
  EXPECT_EQ(countOf(e, 3, "result", "result", "fail"), 1U);
  EXPECT_EQ(countOf(e, 0, "stopping"), 1U);
  EXPECT_EQ(e.back(), (Json{{"event", "summary"}, {"boards", 8}, {"passed", 6}, {"failed", 2}}));

  // One record, every board of every bay and of the other run, each with its port and station;
  // no two boards that passed share a number.
  std::map<std::string, int> linesPerPort;
  int startedLines = 0;
  std::set<std::string> numbers;
  int passed = 0;
  const std::string record = station.read("record.jsonl");
  size_t pos = 0;
  for (size_t end; (end = record.find('\n', pos)) != std::string::npos; pos = end + 1) {
    const Json line = Json::parse(record.substr(pos, end - pos));
    if (line.value("entry", "") == "started") {
      ++startedLines;
      continue;
    }
    const std::string port = line["port"];
    ++linesPerPort[port];
    EXPECT_EQ(line["station"], port == sim2.link ? 12 : 7) << line.dump();
    if (line["result"] != "pass") continue;
    ++passed;
    const std::string serial = line["serial"];
    EXPECT_EQ(serial.substr(0, 2), port == sim2.link ? "12" : "07");
    EXPECT_TRUE(numbers.insert(serial.substr(2)).second) << "serial number twice: " << serial;
    if (port != solo.link) {
      EXPECT_EQ(line["operator"], "ann");
    }
  }
  EXPECT_EQ(linesPerPort, (std::map<std::string, int>{{sim1.link, 3}, {sim2.link, 3}, {sim3.link, 2}, {solo.link, 2}}));
  EXPECT_EQ(startedLines, 10);  // every board's started line came before its result
  EXPECT_EQ(passed, 8);
}

// Ctrl-C once: every bay finishes the board in hand and stops, each bay passed, exit 130 as for
// a board loop of program stopped so. Twice: the boards in hand are cancelled, exit 130. Plain lines when stdout is not a terminal.
TEST_F(GangTest, CtrlCOnceFinishesTheBoardsInHandTwiceCancelsThem) {
  for (const bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "twice" : "once");
    SimProcess sim1(dir.file(twice ? "a2" : "a1"), {"--processor", "20", "--pace"});
    SimProcess sim2(dir.file(twice ? "b2" : "b1"), {"--processor", "20", "--pace"});
    std::vector<std::string> args{"gang", "serial.bin", "--format", "bin", "--port", sim1.link, "--port",
                                  sim2.link, "--repeat"};
    if (twice) args.push_back("--json");
    const pid_t gang = station.start(args);
    auto inHand = [&] {
      const std::string out = station.read("cli.out");
      return twice ? countOf(eventsIn(out), 1, "board") == 1 && countOf(eventsIn(out), 2, "board") == 1
                   : out.find(sim1.link + ": board 1: programming") != std::string::npos &&
                         out.find(sim2.link + ": board 1: programming") != std::string::npos;
    };
    for (int i = 0; i < 1500 && !inHand(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(inHand()) << station.read("cli.out") << station.read("cli.err");
    kill(gang, SIGINT);
    if (twice) {
      // The second Ctrl-C of a person comes after the first was taken (signals pending together merge).
      ASSERT_TRUE(waitFor([](const std::vector<Json>& e) { return countOf(e, 0, "stopping") == 1; }));
      kill(gang, SIGINT);
    }
    const CliResult r = station.finish(gang);
    if (!twice) {
      EXPECT_EQ(r.exitCode, 130) << r.out << r.err;
      EXPECT_THAT(r.err, HasSubstr("vardo-cli: stopped\n"));
      EXPECT_THAT(r.out, HasSubstr("stopping after the boards in hand; Ctrl-C again to cancel them\n"));
      EXPECT_THAT(r.out, HasSubstr(sim1.link + ": boards 1: passed 1, failed 0\n"));
      EXPECT_THAT(r.out, HasSubstr(sim2.link + ": boards 1: passed 1, failed 0\n"));
      EXPECT_THAT(r.out, HasSubstr("\nboards 2: passed 2, failed 0\n"));
    } else {
      EXPECT_EQ(r.exitCode, 130) << r.out << r.err;
      const std::vector<Json> e = eventsIn(r.out);
      EXPECT_EQ(countOf(e, 0, "cancelling"), 1U);
      EXPECT_EQ(countOf(e, 1, "ended") + countOf(e, 2, "ended"), 2U);
      EXPECT_EQ(reportIn(r.out)["exit_code"], 130);
    }
  }
}

// A bay whose board loop dies (kill -9) is a failed bay with its last known state, a bay without
// a programmer fails with its reason, and the gang still ends; usage errors, the gang's own and
// those of the loops, exit 2.
TEST_F(GangTest, ADeadBayFailsAndUsageErrorsExitTwo) {
  SimProcess sim1(dir.file("a"), {"--processor", "20"});
  SimProcess sim2(dir.file("b"), {"--processor", "20", "--pace"});
  SimProcess gone(dir.file("gone"), {"--processor", "20"});
  gone.send(SIGSTOP);  // its device is there; the programmer behind it never answers
  const pid_t gang = station.start({"gang", "serial.bin", "--format", "bin", "--port", sim1.link, "--port", sim2.link,
                                    "--port", gone.link, "--repeat", "1", "--json"});
  // Bay 2's board takes its time on the paced wire: its loop dies with the board in hand.
  ASSERT_TRUE(waitFor([](const std::vector<Json>& e) { return countOf(e, 2, "serial") == 1; }))
      << station.read("cli.out");
  const Json started = eventsIn(station.read("cli.out"))[1];
  ASSERT_EQ(started.value("bay", 0), 2);
  kill(started.value("pid", 0), SIGKILL);
  const CliResult r = station.finish(gang);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  const Json report = reportIn(r.out);
  EXPECT_EQ(report["bays"][0]["result"], "pass");
  EXPECT_EQ(report["bays"][1]["result"], "fail");
  EXPECT_EQ(report["bays"][1]["signal"], SIGKILL);
  EXPECT_EQ(report["bays"][1]["board_in_hand"], 1);
  EXPECT_EQ(report["bays"][1]["serial_in_hand"].get<std::string>().size(), 8U) << r.out;
  bool endShown = false;
  for (const Json& e : eventsIn(r.out)) {
    endShown = endShown || (e.value("bay", 0) == 2 && e.value("event", "") == "ended" && e["signal"] == SIGKILL &&
                            e["board_in_hand"] == 1 && e["result"] == "fail");
  }
  EXPECT_TRUE(endShown) << r.out;
  EXPECT_EQ(report["bays"][2]["result"], "fail");
  EXPECT_EQ(report["bays"][2]["exit_code"], 1);
  bool told = false;
  for (const Json& e : eventsIn(r.out)) {
    told = told || (e.value("bay", 0) == 3 && e.value("event", "") == "message" &&
                    e.value("text", "").find("No connection to the programmer") != std::string::npos);
  }
  EXPECT_TRUE(told) << r.out;

  const std::vector<std::pair<std::vector<std::string>, std::string>> usage{
      {{"gang", "serial.bin"}, "give each programmer's port with --port"},
      {{"gang", "serial.bin", "--port", sim1.link, "--port", sim1.link + ":3"}, "is given twice"},
      {{"gang", "serial.bin", "--port", sim1.link + ":100"}, "takes 1..99"},
      {{"gang", "--port", sim1.link}, "one image FILE is required"},
      {{"gang", "serial.bin", "--port", sim1.link, "--port", sim2.link, "--frobnicate"},
       "unexpected argument '--frobnicate'"},
  };
  for (const auto& [args, text] : usage) {
    const CliResult u = station.run(args);
    EXPECT_EQ(u.exitCode, 2) << args.back();
    EXPECT_THAT(u.err, HasSubstr(text));
    EXPECT_THAT(u.err, HasSubstr("usage: vardo-cli gang"));
  }
}

// What a bay would refuse is refused by the gang once, before any bay starts and before any
// serial number is reserved; a station after ':' given to program gets a hint.
TEST_F(GangTest, RefusalsComeBeforeAnyBayAndAnyNumber) {
  SimProcess sim(dir.file("a"), {"--processor", "20"});
  std::string big = serialImage();
  big.resize(9000, '\x11');  // larger than the 8 KiB of an ATmega8
  station.write("big.bin", big);
  const std::string relative = fs::relative(sim.link, station.file("")).string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  };
  const std::vector<Case> cases{
      {{"gang", "big.bin", "--format", "bin", "--port", sim.link}, 1, "8192"},
      {{"gang", "serial.bin", "--format", "bin", "--port", relative + ":1", "--port", sim.link + ":2"}, 2,
       "name the same device"},
      {{"gang", "serial.bin", "--format", "bin", "--port", sim.link, "--port", station.file("no-such-link")}, 1,
       "no such device: " + station.file("no-such-link")},
      {{"program", "serial.bin", "--format", "bin", "--port", relative + ":3"}, 1,
       "program takes --port " + relative + " --station 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const CliResult r = station.run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_EQ(r.out.find("\"event\":\"started\""), std::string::npos) << r.out;
  }
  sim.stop();
  EXPECT_THAT(readFile(dir.file("a/sim.err")), HasSubstr("vardo-sim: 0 bytes in"));
  EXPECT_EQ(station.read("HistoryW.TXT"), "");
}

// gang --help names its own options and every option of program, which it passes on to its bays.
TEST_F(GangTest, TheHelpNamesEveryOptionItTakes) {
  const CliResult help = station.run({"gang", "--help"});
  ASSERT_EQ(help.exitCode, 0);
  const std::set<std::string> gang = optionsIn(help.out);
  const std::set<std::string> program = optionsIn(station.run({"program", "--help"}).out);
  ASSERT_GE(program.size(), 25u);
  for (const std::string& option : program) EXPECT_EQ(gang.count(option), 1u) << option;
  EXPECT_THAT(help.out, HasSubstr("\n  --port PORT[:STATION]  "));
  EXPECT_THAT(help.out, HasSubstr("\nPassed on to every bay's program --repeat:\n  --format FMT  "));
}

// The rows the live view drew (each one "\r\033[K" and its text) that start with `port` and a blank.
std::vector<std::string> rowsOf(const std::string& screen, const std::string& port) {
  std::vector<std::string> rows;
  for (size_t at = screen.find("\r\033[K"); at != std::string::npos; at = screen.find("\r\033[K", at)) {
    at += 4;
    const std::string row = screen.substr(at, screen.find_first_of("\r\n", at) - at);
    if (row.rfind(port + " ", 0) == 0) rows.push_back(row);
  }
  return rows;
}

// A terminal of 80 and one of 132 columns: on both, the row of a bay in the middle of its board
// shows the serial number, the step and its percentage whole; the last result and the device the
// relative port reached join on the wide one only.
TEST_F(GangTest, TheLiveViewLaysItsRowsOutForTheTerminalsWidth) {
  station.write("big.bin", std::string(serialImage()) + std::string(6000, '\x3C'));
  for (const unsigned short columns : {80, 132}) {
    SCOPED_TRACE(columns);
    const std::string name = "bay" + std::to_string(columns);
    SimProcess sim(dir.file(name), {"--processor", "20", "--pace"});
    const std::string port = "../" + name + "/link";
    int master = -1, slave = -1;
    winsize size{24, columns, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    const pid_t gang = fork();
    if (gang == 0) {
      const int in = open("/dev/null", O_RDONLY);
      if (chdir(dir.file("station").c_str()) != 0 || dup2(in, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) _exit(127);
      const std::string cli = station.cli();
      execl(cli.c_str(), cli.c_str(), "gang", "big.bin", "--format", "bin", "--port", (port + ":7").c_str(), "--serial",
            "41", "--repeat", "2", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    std::string screen;
    auto readFor = [&](std::chrono::milliseconds limit, auto done) {
      for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) return false;  // the gang and its bays closed the terminal
        screen.append(chunk, size_t(n));
        if (done()) return true;
      }
      return false;
    };
    // Board 1 passed: the row tells the operator to take it off.
    EXPECT_TRUE(readFor(60s, [&] { return screen.find("put the next one on") != std::string::npos; })) << screen;
    kill(gang, SIGINT);
    readFor(30s, [] { return false; });
    close(master);
    EXPECT_EQ(exitCodeOf(gang), 130);

    const std::vector<std::string> rows = rowsOf(screen, port);
    ASSERT_FALSE(rows.empty()) << screen;
    const std::regex programming(columns == 80
                                     ? R"(\.\./bay80/link #7  passed 0 failed 0  07000041: Program is running \.\.\. [0-9]+ %)"
                                     : R"(\.\./bay132/link -> /\S+ #7  passed 0 failed 0  board 1 07000041: Program is running \.\.\. [0-9]+ %)");
    const std::regex waiting(columns == 80 ? R"(\.\./bay80/link #7  passed 1 failed 0  take the board off, put the next one on)"
                                           : R"(\.\./bay132/link #7  passed 1 failed 0  take the board off, put the next one on  )"
                                             R"(last: board 1: serial 07000041: pass: [0-9.]+ s)");
    bool programmingShown = false, waitingShown = false;
    for (const std::string& row : rows) {
      EXPECT_LT(row.size(), columns) << row;
      programmingShown = programmingShown || std::regex_match(row, programming);
      waitingShown = waitingShown || std::regex_match(row, waiting);
    }
    EXPECT_TRUE(programmingShown) << screen;
    EXPECT_TRUE(waitingShown) << screen;
  }
}

}  // namespace
}  // namespace vardo::test
