// SPDX-License-Identifier: GPL-3.0-or-later
// The board loop (program --repeat) at a production line: a frozen or vanished programmer is no
// board change, the loop waits for the first board, Ctrl-C stops it after the board in hand or
// cancels that board; closed or full output never breaks a run. Against vardo-sim on a pty.
#include "CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/ioctl.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// 8 KiB for an ATmega8 with the serial-number marker at 200: a paced run takes a few seconds.
std::string serialImage() {
  std::string s = imageWithBlock(8 * 1024, 64, 7, 9, 20, "BOARD");
  s.replace(200, 4, "\xA5\x55\xAA\x01");
  return s;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) out.push_back(text.substr(at, end - at));
  return out;
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class BoardLoopTest : public StationTest {
 protected:
  BoardLoopTest() { station.write("serial.bin", serialImage()); }
  std::vector<std::string> loop(const std::string& link, const std::string& boards) const {
    return {"program", "serial.bin", "--format", "bin", "--port", link, "--serial", "41", "--station", "7",
            "--repeat", boards, "--record", "record.jsonl"};
  }
};

TEST_F(BoardLoopTest, AProgrammerFrozenInARunFailsThatBoardOnceAndKeepsItsSerialNumber) {
  SimProcess sim(dir.path(), {"--processor", "20", "--pace"});
  const pid_t cli = station.start(loop(sim.link, "2"));
  ASSERT_TRUE(waitForText(station, "cli.err", "Program is running")) << station.read("cli.err");
  sim.send(SIGSTOP);
  ASSERT_TRUE(waitForText(station, "cli.err", "programmer not answering on " + sim.link + "; waiting for it ..."))
      << station.read("cli.err");
  // Frozen for a while: no board change is seen meanwhile.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  sim.send(SIGCONT);
  ASSERT_TRUE(waitForText(station, "cli.err", "programmer answering again on " + sim.link));
  // The failed board is still on the cable: it must go before the next one counts.
  ASSERT_TRUE(waitForText(station, "cli.err", "take the board off and put the next one on ..."));
  sim.swapBoard();
  ASSERT_TRUE(waitForText(station, "cli.err", "no board on the cable; waiting for the next one ..."));
  sim.swapBoard();
  const CliResult r = station.finish(cli);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::regex expected(
      "board 1: serial 07000041: FAIL: [0-9.]+ s: programmer not answering\n"
      "board 2: serial 07000042: pass: [0-9.]+ s\n"
      "boards 2: passed 1, failed 1\n");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
  EXPECT_THAT(r.err, HasSubstr("the board keeps its serial number"));
  EXPECT_EQ(countOf(station.read("HistoryW.TXT"), "\n"), 1u);
  // The result lines (each board also has its started line before it).
  std::string record;
  for (const std::string& line : lines(station.read("record.jsonl"))) {
    if (line.find("\"result\":") != std::string::npos) record += line + "\n";
  }
  EXPECT_EQ(countOf(record, "\"serial\":\"07000041\""), 1u) << record;
  EXPECT_EQ(countOf(record, "\"serial\":\"07000042\""), 1u) << record;
}

TEST_F(BoardLoopTest, AProgrammerThatStaysAwayEndsTheLoopWithItsOwnMessage) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  std::vector<std::string> args = loop(sim.link, "3");
  args.insert(args.end(), {"--programmer-wait", "2", "--json"});
  const pid_t cli = station.start(args);
  ASSERT_TRUE(waitForText(station, "cli.err", "take the board off and put the next one on ...")) << station.read("cli.err");
  sim.send(SIGSTOP);
  const CliResult r = station.finish(cli);
  sim.send(SIGCONT);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("programmer not answering on " + sim.link + "; waiting for it ..."));
  EXPECT_THAT(r.err, HasSubstr("programmer not answering on " + sim.link + " for 2.0 s; giving up"));
  EXPECT_THAT(r.err, Not(HasSubstr("no board on the cable")));
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["summary"]["boards"], 1);
  EXPECT_EQ(j["summary"]["passed"], 1);
  EXPECT_EQ(j["summary"]["programmer_outages"], 1);
  EXPECT_EQ(j["summary"]["end"], "no_programmer");
  EXPECT_EQ(j["boards"][0]["programmer_lost"], false);
  EXPECT_FALSE(exclusive(sim.link));
}

TEST_F(BoardLoopTest, ALoopStartedOnAnEmptyCableWaitsForTheFirstBoard) {
  SimProcess sim(dir.path(), {"--processor", "20", "--no-target"});
  const pid_t cli = station.start(loop(sim.link, "1"));
  ASSERT_TRUE(waitForText(station, "cli.err", "no board on the cable; waiting for the first one ..."))
      << station.read("cli.err");
  sim.swapBoard();
  const CliResult r = station.finish(cli);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("board 1: serial 07000041: pass: [0-9.]+ s\nboards 1: passed 1, failed 0\n")))
      << r.out;
}

struct StopCase {
  const char* name;
  int sig;
  bool between;  // sent while the loop waits for the next board; else during board 1
  bool twice;    // a second signal cancels the board in hand
  const char* lang;
  const char* note;
  const char* out;  // the result lines (a regular expression)
};

class BoardLoopStopTest : public BoardLoopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BoardLoopStopTest, SignalsStopTheLoopWithExit130) {
  const StopCase& c = GetParam();
  SimProcess sim(dir.path(), {"--processor", "20", "--pace", "--log", dir.file("traffic.log")});
  std::vector<std::string> args = loop(sim.link, "3");
  args.insert(args.begin() + 1, {"--lang", c.lang});
  const pid_t cli = station.start(args);
  const bool german = std::string(c.lang) == "de";
  if (c.between) {
    ASSERT_TRUE(waitForText(station, "cli.err",
                            german ? "Platine abnehmen und die naechste" : "take the board off and put the next one on"));
  } else {
    ASSERT_TRUE(waitForText(station, "cli.err", german ? "Programmieren läuft" : "Program is running"));
  }
  kill(cli, c.sig);
  // Told at once, while the board in hand goes on.
  ASSERT_TRUE(waitForText(station, "cli.err", c.note)) << station.read("cli.err");
  if (c.twice) {
    EXPECT_THAT(station.read("cli.out"), Not(HasSubstr("board 1")));
    kill(cli, c.sig);
    ASSERT_TRUE(waitForText(station, "cli.err", "cancelling at the next safe point")) << station.read("cli.err");
  }
  const CliResult r = station.finish(cli);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << r.out;
  EXPECT_FALSE(exclusive(sim.link));
  if (c.twice) {
    // The cancelled board's reset is released: D1 is the last command the programmer received.
    sim.stop();
    const std::string log = readFile(dir.file("traffic.log"));
    EXPECT_EQ(log.substr(log.rfind("PC>SIM ")), "PC>SIM D1\n");
  }
}

constexpr char kStopEn[] = "stopping after this board; Ctrl-C again to cancel it";
constexpr char kStopDe[] = "Stopp nach dieser Platine; Strg-C noch einmal bricht sie ab";
constexpr char kOnePassed[] = "board 1: serial 07000041: pass: [0-9.]+ s\nboards 1: passed 1, failed 0\n";
constexpr char kOnePassedDe[] =
    "Platine 1: Seriennummer 07000041: bestanden: [0-9.]+ s\nPlatinen 1: bestanden 1, fehlgeschlagen 0\n";

INSTANTIATE_TEST_SUITE_P(
    Signals, BoardLoopStopTest,
    ::testing::Values(StopCase{"CtrlCInARun", SIGINT, false, false, "en", kStopEn, kOnePassed},
                      StopCase{"CtrlCInARunGerman", SIGINT, false, false, "de", kStopDe, kOnePassedDe},
                      StopCase{"CtrlCTwice", SIGINT, false, true, "en", kStopEn,
                               "board 1: serial 07000041: FAIL: [0-9.]+ s\nboards 1: passed 0, failed 1\n"},
                      StopCase{"CtrlCBetweenBoards", SIGINT, true, false, "en", kStopEn, kOnePassed},
                      StopCase{"TermInARun", SIGTERM, false, false, "en", kStopEn, kOnePassed},
                      StopCase{"HangUpBetweenBoards", SIGHUP, true, false, "en", kStopEn, kOnePassed}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The station's vardo-cli with stdout on `out` (stdin /dev/null, stderr into cli.err): whether it
// exited by itself, and with which code.
std::pair<bool, int> runWithStdout(const Station& station, const std::vector<std::string>& args, int out) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::chdir(station.file(".").c_str()) != 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        !std::freopen(station.file("cli.err").c_str(), "w", stderr)) {
      _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(station.cli().c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(station.cli().c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(BoardLoopTest, ClosedOrFullOutputFailsTheCommandButNeverBreaksARun) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  station.write("ComPortsW.TXT", "COM3=" + sim.link + "\r\n");
  const std::vector<std::string> program = {"program", "serial.bin", "--format", "bin", "--port", "COM3",
                                            "--record", "record.jsonl"};
  struct Case {
    std::vector<std::string> args;
    bool programs;
  };
  std::vector<Case> cases = {{{"info", "--format", "bin", "serial.bin"}, false},
                             {{"info", "--format", "bin", "serial.bin", "--json"}, false},
                             {{"probe", "--port", "COM3"}, false},
                             {{"settings", dir.file("station")}, false},
                             {program, true},
                             {program, true}};
  cases[4].args.push_back("--json");
  // The same board again and again: the loop would otherwise ask for the board it passed to be
  // taken off first.
  cases[5].args.insert(cases[5].args.end(), {"--repeat", "1", "--program-present"});
  // A first run on an open stdout, which also leaves the settings file for `settings`.
  ASSERT_EQ(station.run(program).exitCode, 0);
  int passes = 1;
  for (const bool full : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0] + " " + c.args.back() + (full ? " into /dev/full" : " into a closed pipe"));
      int out = -1, pipeEnds[2] = {-1, -1};
      if (full) {
        out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      } else {
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        ::close(pipeEnds[0]);  // nobody reads: every write fails (or would raise SIGPIPE)
        out = pipeEnds[1];
      }
      ASSERT_GE(out, 0);
      const auto [exited, code] = runWithStdout(station, c.args, out);
      ::close(out);
      EXPECT_TRUE(exited) << "ended by a signal";
      EXPECT_EQ(code, 1) << station.read("cli.err");
      EXPECT_THAT(station.read("cli.err"), HasSubstr("vardo-cli: cannot write the output"));
      if (c.programs) {
        // The run went to its end: programmed, verified and locked, journalled, port left free.
        ++passes;
        const std::string record = station.read("record.jsonl");
        EXPECT_EQ(countOf(record, "\"result\":\"pass\""), size_t(passes)) << record;
        EXPECT_EQ(countOf(record, "\"lock\":252"), size_t(passes)) << record;
        EXPECT_EQ(countOf(station.read("HistoryW.TXT"), "\n"), size_t(passes));
        EXPECT_FALSE(exclusive(sim.link));
      }
    }
  }
}

// Every programmer command gives up on a programmer that falls silent half way within the
// protocol's own time-outs, not minutes of them (the exact times: bench/faults.sh --give-up).
TEST(GiveUpTest, EveryProgrammerCommandGivesUpOnASilentProgrammerSoon) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "LINK": the simulator's link
    std::vector<std::string> sim;
  };
  const std::vector<Case> cases = {
      {"program", {"program", "board.bin", "--format", "bin", "--port", "LINK"}, {"--processor", "20", "--silent-after", "2500"}},
      {"read", {"read", "out.bin", "--processor", "20", "--port", "LINK"}, {"--processor", "20", "--silent-after", "300"}},
      {"erase", {"erase", "--port", "LINK"}, {"--processor", "20", "--silent-after", "45"}},
      {"lock", {"lock", "--port", "LINK"}, {"--processor", "20", "--silent-after", "45"}},
      {"dump", {"dump", "--source", "flash", "--port", "LINK"}, {"--processor", "20", "--silent-after", "60"}},
      {"slot-store", {"slot-store", "1", "board.bin", "--format", "bin", "--port", "LINK"}, {"--silent-after", "2200"}},
      {"slot-erase-all", {"slot-erase-all", "--port", "LINK"}, {"--silent-after", "56"}},
      {"slot-scheme", {"slot-scheme", "4", "--port", "LINK"}, {"--silent-after", "98"}},
      {"dmx-program", {"dmx-program", "fx.bin", "--format", "bin", "--port", "LINK"}, {"--fixture", "7:25:1", "--silent-after", "1500"}},
      {"update-firmware", {"update-firmware", "VARDO2_V51.hex", "--port", "LINK"}, {"--silent-after", "4000"}},
  };
  TempDir dir;
  std::vector<std::unique_ptr<Station>> stations;
  std::vector<std::unique_ptr<SimProcess>> sims;
  std::vector<pid_t> pids;
  const auto start = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    stations.push_back(std::make_unique<Station>(dir.file(c.name)));
    Station& st = *stations.back();
    st.write("board.bin", imageWithBlock(4096, 64, 7, 9, 20, "BOARD"));
    st.write("fx.bin", imageWithBlock(1024, 64, 7, 9, 25, "FIXTURE"));
    st.write("VARDO2_V51.hex", intelHex(imageWithBlock(4096, 64, 1, 51, 25, "VARDO")));
    sims.push_back(std::make_unique<SimProcess>(dir.file(c.name), c.sim));
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "LINK") a = sims.back()->link;
    }
    pids.push_back(st.start(args));
  }
  // They run side by side; each one's own time is taken when it ends.
  std::vector<int64_t> seconds(cases.size(), -1);
  std::vector<int> codes(cases.size(), -1);
  for (size_t left = cases.size(); left > 0 && std::chrono::steady_clock::now() - start < std::chrono::minutes(5);) {
    for (size_t i = 0; i < cases.size(); ++i) {
      int status = 0;
      if (seconds[i] >= 0 || waitpid(pids[i], &status, WNOHANG) != pids[i]) continue;
      seconds[i] = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
      codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      --left;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    if (seconds[i] < 0) kill(pids[i], SIGKILL);
    const std::string err = stations[i]->read("cli.err");
    std::printf("give-up %-16s %3lld s\n", cases[i].name, static_cast<long long>(seconds[i]));
    EXPECT_GE(seconds[i], 0) << "still running after five minutes: " << err;
    EXPECT_LT(seconds[i], 30) << err;
    if (std::string(cases[i].name) == "dump") {
      EXPECT_THAT(stations[i]->read("cli.out"), HasSubstr("-- -- --"));  // shown missing, not made up
      EXPECT_THAT(err, HasSubstr("no answer from the programmer for "));
    }
    EXPECT_EQ(codes[i], 1) << err;
  }
}

}  // namespace
}  // namespace vardo::test
