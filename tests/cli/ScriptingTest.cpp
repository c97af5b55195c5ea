// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli as scripts use it: help per command and the version, the shared options before the
// command, "-" for standard input and output, and failures that name their cause (against
// vardo-sim with its faults).
#include "cli/CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Json = nlohmann::json;

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// 3000 pattern bytes that name no processor.
std::string pattern(size_t n = 3000) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(char((i * 7 + 3) & 0xFF));
  return s;
}

class ScriptingTest : public StationTest {
 protected:
  // `command` (vardo-cli as ./vardo-cli) through the shell in the station's folder.
  CliResult shell(const std::string& command) {
    const std::string cmd = "cd " + quoted(dir.file("station")) + " && " + command + " >cli.out 2>cli.err";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, station.read("cli.out"), station.read("cli.err")};
  }
};

TEST_F(ScriptingTest, EveryCommandHasItsOwnHelp) {
  const CliResult overall = station.run({"--help"});
  ASSERT_EQ(overall.exitCode, 0);
  const std::vector<std::string> names = commandNames(overall.out);
  ASSERT_GE(names.size(), 18u) << overall.out;
  for (const std::string& name : names) {
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(name + " " + flag);
      // After other arguments too: a script adds --help to the line that failed.
      const CliResult r = station.run({name, "x", flag});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_THAT(r.out, StartsWith("usage: vardo-cli " + name));
      EXPECT_THAT(r.out, HasSubstr("  --lang de|en"));
      EXPECT_EQ(r.err, "");
    }
  }
  // settings takes a folder, but --help is not one.
  const CliResult settings = station.run({"settings", "--help"});
  EXPECT_EQ(settings.exitCode, 0);
  EXPECT_THAT(settings.out, Not(HasSubstr("1=")));
  EXPECT_FALSE(fs::exists(dir.file("station/--help")));
  EXPECT_EQ(station.run({"help", "program"}).out, station.run({"program", "--help"}).out);
}

TEST_F(ScriptingTest, VersionAndTheSharedOptionsBeforeTheCommand) {
  std::ifstream changelog(std::string(VARDO_SOURCE_DIR) + "/debian/changelog");
  std::string first;
  std::getline(changelog, first);
  const std::string version = first.substr(first.find('(') + 1, first.find(')') - first.find('(') - 1);
  CliResult r = station.run({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "vardo-cli " + version + "\n");

  station.write("fw.bin", pattern());
  r = station.run({"--lang", "de", "info", "--format", "bin", "missing.bin"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Fehler :  Datei nicht gefunden  : missing.bin\n");
  r = station.run({"--json", "--lang=de", "info", "--format", "bin", "fw.bin"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const Json j = Json::parse(r.out);
  EXPECT_EQ(j["command"], "info");
  EXPECT_EQ(j["image"]["stop"], 2999);
  r = station.run({"--lang", "fr", "info", "--format", "bin", "fw.bin"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.err, HasSubstr("--lang takes de or en"));
}

// Each text format read from standard input by its content, written to standard output.
TEST_F(ScriptingTest, ADashIsStandardInputOrOutput) {
  const std::string image = pattern();
  station.write("fw.bin", image);
  for (const char* format : {"intel", "s1", "s3", "tek", "tek-ext", "bin"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(station.run({"convert", "--from", "bin", "--to", format, "fw.bin", "fw.txt"}).exitCode, 0);
    CliResult r = shell("./vardo-cli convert --to bin - - <fw.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == image) << "by content";
    r = shell("./vardo-cli info - <fw.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, StartsWith("start=0x000000\nstop=0x000BB7\n"));
  }
  CliResult r = shell("./vardo-cli convert --from bin --to s1 - - <fw.bin");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 2), "S0");
  EXPECT_FALSE(fs::exists(dir.file("station/-")));
  // The JSON report and the image cannot share standard output.
  r = shell("./vardo-cli convert --json --from bin --to s1 fw.bin - <fw.bin");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(fs::exists(dir.file("station/-")));

  // A folder that takes no files (its user made it read-only; root would write it anyway).
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.file("station").c_str(), 0555);
  r = station.runAsNobody({"convert", "--from", "bin", "--to", "s1", "fw.bin", "out.s1"});
  ::chmod(dir.file("station").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "cannot write out.s1: permission denied\n");

  SimProcess sim(dir.path(), {"--processor", "20"});  // ATMEGA 8: 8 KiB
  const std::string chip = " --processor 20 --port " + quoted(sim.link);
  r = shell("./vardo-cli program - --format bin --no-lock" + chip + " <fw.bin");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("plan: image -, 3000 Bytes\n"));
  // The settings (current file, Quick-Prog list) name no temporary file that is gone now.
  EXPECT_THAT(station.read("DefaultW.dat"), Not(HasSubstr("/stdin")));
  EXPECT_THAT(station.read("DefaultW.dat"), HasSubstr("\r\n"));
  r = shell("./vardo-cli read - --format bin" + chip);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.out.size(), 8192u) << "standard output holds the image only";
  EXPECT_TRUE(r.out.substr(0, image.size()) == image);
  EXPECT_FALSE(fs::exists(dir.file("station/-")));
  // A read-back that could not be saved is not started.
  r = station.run({"read", "nowhere/back.bin", "--processor", "20", "--port", sim.link});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vardo-cli: no such folder: nowhere\n");
}

// The bytes vardo-sim received in its run (from its last line on stderr).
int64_t bytesIn(const std::string& simErr) {
  static const std::regex counted("vardo-sim: ([0-9]+) bytes in");
  std::smatch m;
  return std::regex_search(simErr, m, counted) ? std::stoll(m[1]) : -1;
}

struct CauseCase {
  const char* what;
  std::vector<std::string> simOptions;  // "HALF": --silent-after half the bytes of a clean run
  std::vector<std::string> args;        // "LINK": the simulator's link
  const char* cause;                    // a regular expression for the last message
};

TEST_F(ScriptingTest, FailuresNameTheirCause) {
  const std::string image = pattern();
  std::string other = image;
  other[100] = char(other[100] ^ 0xFF);
  other[2000] = char(other[2000] ^ 0x01);
  station.write("fw.bin", image);
  station.write("other.bin", other);
  for (const char* folder : {"clean", "sim0", "sim1", "sim2", "json"}) fs::create_directories(dir.file(folder));
  int64_t clean = 0;
  {
    // A clean run, whose chip the simulator keeps for the verify.
    SimProcess sim(dir.file("clean"), {"--processor", "20", "--state", dir.file("state")});
    ASSERT_EQ(station.run({"program", "fw.bin", "--format", "bin", "--processor", "20", "--no-lock", "--port", sim.link})
                  .exitCode,
              0);
    sim.stop();
    clean = bytesIn(readFile(dir.file("clean/sim.err")));
  }
  ASSERT_GT(clean, 1000);
  const CauseCase cases[] = {
      {"programmer lost", {"--processor", "20", "HALF"},
       {"program", "fw.bin", "--format", "bin", "--processor", "20", "--port", "LINK"},
       "^vardo-cli: Programing error / programming canceled !!! no answer from the programmer \\(lost at page "
       "0x000[0-9A-F]{3}\\)\n$"},
      {"wrong chip", {"--processor", "20"},
       {"program", "fw.bin", "--format", "bin", "--processor", "5", "--port", "LINK"},
       "^vardo-cli: Programing error / programming canceled !!! the chip read back 0xFF at 0x000000 instead of "
       "0x03\n$"},
      {"verify difference", {"--processor", "20", "--state", dir.file("state")},
       {"verify", "other.bin", "--format", "bin", "--processor", "20", "--port", "LINK"},
       "^vardo-cli: Compare error !!! \\(Lock-Bits \\?!\\?!\\) first difference at 0x000064: expected 0x40, read "
       "0xBF; 2 bytes differ\n$"},
  };
  int n = 0;
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> options;
    for (const auto& o : c.simOptions) {
      if (o == "HALF") {
        options.insert(options.end(), {"--silent-after", std::to_string(clean / 2)});
      } else {
        options.push_back(o);
      }
    }
    SimProcess sim(dir.file("sim" + std::to_string(n++)), options);
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "LINK") a = sim.link;
    }
    const CliResult r = station.run(args);
    EXPECT_EQ(r.exitCode, 1);
    const std::string last = r.err.substr(std::min(r.err.size(), r.err.rfind("vardo-cli: ")));
    EXPECT_TRUE(std::regex_search(last, std::regex(c.cause))) << last;
    std::smatch m;
    if (std::regex_search(last, m, std::regex("lost at page 0x([0-9A-F]{6})"))) {
      const long page = std::stol(m[1], nullptr, 16);
      EXPECT_EQ(page % 64, 0) << "a page of the ATMEGA 8";
      EXPECT_GT(page, 0) << "half the run got the first pages through";
    }
  }
  // The JSON report carries the difference, the message its language.
  SimProcess sim(dir.file("json"), {"--processor", "20", "--state", dir.file("state")});
  const CliResult r = station.run({"verify", "other.bin", "--format", "bin", "--processor", "20", "--port", sim.link,
                                   "--json", "--lang", "de"});
  EXPECT_EQ(r.exitCode, 1);
  const Json j = Json::parse(r.out);
  EXPECT_EQ(j["difference"], Json::parse(R"({"address":100,"expected":64,"read":191,"bytes":2,"bytes_complete":true})"));
  EXPECT_THAT(j["exit_reason"].get<std::string>(),
              HasSubstr("erster Unterschied bei 0x000064: erwartet 0x40, gelesen 0xBF; 2 Bytes verschieden"));
}

// The programmer falls silent after the image went over, at the check after the store: the
// store says what is known.
TEST_F(ScriptingTest, AStoreWhoseLastAnswerIsMissingSaysWhatIsKnown) {
  station.write("fw.bin", pattern());
  int64_t clean = 0;
  int64_t check = 0;  // the bytes of the check that follows the store's one-second wait
  fs::create_directories(dir.file("clean"));
  fs::create_directories(dir.file("silent"));
  {
    SimProcess sim(dir.file("clean"), {"--log", dir.file("traffic.log")});
    ASSERT_EQ(station.run({"slot-store", "1", "fw.bin", "--format", "bin", "--port", sim.link}).exitCode, 0);
    sim.stop();
    clean = bytesIn(readFile(dir.file("clean/sim.err")));
    std::istringstream log(readFile(dir.file("traffic.log")));
    double previous = 0;
    static const std::regex line("^([0-9]+):([0-9]+):([0-9.]+) (PC>SIM|SIM>PC)((?: [0-9A-F]{2})+)$");
    for (std::string text; std::getline(log, text);) {
      std::smatch m;
      if (!std::regex_match(text, m, line)) continue;
      const double t = std::stod(m[1]) * 3600 + std::stod(m[2]) * 60 + std::stod(m[3]);
      if (t - previous > 0.9) check = 0;
      previous = t;
      if (m[4] == "PC>SIM") check += long(m[5].length() / 3);
    }
  }
  ASSERT_GT(check, 0);
  ASSERT_GT(clean, check);
  SimProcess sim(dir.file("silent"), {"--silent-after", std::to_string(clean - check)});
  const CliResult r = station.run({"slot-store", "1", "fw.bin", "--format", "bin", "--port", sim.link});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("vardo-cli: the image went over to the programmer to its end, but the programmer did "
                               "not answer the check after storing it: whether slot 1 holds it is unknown (slot-list "
                               "shows it)\n"));
  EXPECT_THAT(r.err, Not(HasSubstr("???")));
}

}  // namespace
}  // namespace vardo::test
