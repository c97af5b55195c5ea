// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli as scripts use it: dry runs that change nothing, refusals that --force overrides,
// options that hold for one run unless --remember, warnings and escaped texts of info and convert,
// and the defaults of settings. Against vardo-sim on a pseudo-terminal, in real time.
#include "CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::json;

// Every file below `folder` with its bytes.
std::map<std::string, std::string> filesIn(const std::string& folder) {
  // The maps are keyed by full path, so comparing two of them with == shows an added, removed or
  // renamed file as well as a changed byte. Folders themselves are not recorded.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files[e.path().string()] = readFile(e.path().string());
  }
  return files;
}

// 300 pattern bytes naming processor 20 (ATMEGA 8) with a serial-number area at 200.
std::string serialImage() {
  std::string s = imageWithBlock(300, 64, 7, 9, 20, "BOARD");
  // Overwrites four bytes in place, so the image stays at 300 bytes. They mark the serial-number
  // area; the number itself goes in right behind them, from offset 204.
  return s.replace(200, 4, "\xA5\x55\xAA\x01");
}

// 300 pattern bytes that name no processor.
std::string plainImage() {
  std::string s;
  // Gives 03 0A 11 18 and so on, repeating after 256 bytes; neighbouring bytes always differ.
  for (int i = 0; i < 300; ++i) s.push_back(char((i * 7 + 3) & 0xFF));
  return s;
}

// Every test starts with the same input files in its station folder. The images differ in what
// they name: serial.bin processor 20 and a serial area, slot.bin and fx.bin processor 25,
// plain.bin nothing at all, so that it needs --processor or the settings.
class ScriptRunsTest : public StationTest {
 protected:
  ScriptRunsTest() {
    station.write("serial.bin", serialImage());
    station.write("plain.bin", plainImage());
    station.write("slot.bin", imageWithBlock(2048, 32, 9, 1, 25, "BENCH"));
    station.write("fx.bin", imageWithBlock(256, 64, 7, 9, 25, "FIXTURE"));
    station.write("VARDO2_V51.hex", intelHex(imageWithBlock(512, 64, 1, 51, 25, "VARDO")));
    // Plain pattern bytes in hex form: without an information block, update-firmware refuses the
    // file unless --force is given.
    station.write("VARDO2_V52.hex", intelHex(plainImage()));
  }
  // Names the station folder explicitly, and a folder named on the command line must hold a
  // settings file. Call it only after a run that has written one, such as a program run.
  std::string settingsText() { return station.run({"settings", dir.file("station")}).out; }
};

struct DryRunCase {
  std::vector<std::string> args;  // --port follows
  int exitCode;
  // Matched as a substring, so it may span several lines of the plan or stop in the middle of one.
  const char* expected;  // on stderr
};

// A first simulator fills the chip, a slot and the history, and both folders are then recorded.
// The dry runs go to a second simulator on the same state folder, and the recordings are compared
// once that one has ended too. A real run at the end shows that the serial number was not used up
// either.
TEST_F(ScriptRunsTest, DryRunsCheckTheProgrammerPrintThePlanAndChangeNothing) {
  const std::string state = dir.file("state");
  {
    // Something in the chip, in slot 3 and in the history to lose.
    SimProcess sim(dir.path(), {"--processor", "20", "--state", state});
    ASSERT_EQ(station.run({"slot-store", "3", "slot.bin", "--format", "bin", "--port", sim.link}).exitCode, 0);
    // Uses up number 41 of station 7, so the next one is 07000042: two digits of station, six of
    // number. The first dry run below and the real run at the end both expect it.
    const CliResult r = station.run({"program", "serial.bin", "--format", "bin", "--port", sim.link, "--serial",
                                     "41", "--station", "7", "--no-lock"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Taken after the block has closed, when the first simulator is gone and its state folder no
  // longer changes.
  const auto deviceBefore = filesIn(state);
  const auto stationBefore = filesIn(dir.file("station"));
  // Two empty maps would compare equal, and the check at the end would prove nothing.
  ASSERT_FALSE(deviceBefore.empty());
  station.write("huge.bin", std::string(530000, '\x5A'));  // beyond the storage of 16 slots

  // The rows share one simulator and all describe the state filled in above: slot-scheme still
  // expects BENCH in slot 3 although slot-store and slot-erase-all come before it. --force
  // overrides a contradicting processor or a missing information block, but not a size that cannot
  // fit, as with 2048 bytes for a chip of 1024.
  const DryRunCase cases[] = {
      {{"program", "serial.bin", "--format", "bin", "--dry-run"}, 0, "plan: serial number 07000042"},
      {{"program", "plain.bin", "--format", "bin", "--processor", "20", "-n"}, 0, "plan: erase yes, verify yes"},
      {{"program", "serial.bin", "--format", "bin", "--processor", "25", "-n"}, 1,
       "--processor 25 (ATMEGA 128) contradicts the image's information block, which names 20 (ATMEGA 8)"},
      {{"program", "serial.bin", "--format", "bin", "--processor", "25", "--force", "-n"}, 0,
       "plan: processor ATMEGA 128 (code 25) from the option --processor"},
      {{"program", "slot.bin", "--format", "bin", "--processor", "at90s1200", "--force", "-n"}, 1,
       "Data of 2048 bytes do not fit into the 1024 bytes of the AT 90S 1200 !!!"},
      {{"erase", "--dry-run"}, 0, "plan: processor ATMEGA 8 (code 20) from the settings (default)\nplan: erase the chip"},
      {{"lock", "-n", "--processor", "atmega8"}, 0,
       "plan: processor ATMEGA 8 (code 20) from the option --processor\nplan: set the lock bits"},
      {{"slot-store", "3", "slot.bin", "--format", "bin", "-n"}, 0, "plan: wipes slot 3: P.: 3 --> BENCH / Vers.: 1"},
      {{"slot-store", "2", "slot.bin", "--format", "bin", "-n"}, 0, "plan: the slot is empty"},
      {{"slot-store", "2", "huge.bin", "--format", "bin", "-n"}, 1, "Storage requirements too big (max. 523 KByte)"},
      {{"slot-erase-all", "--dry-run"}, 0, "plan: wipes slot 3: P.: 3 --> BENCH / Vers.: 1"},
      {{"slot-scheme", "4", "-n"}, 0,
       "plan: erase the storage and switch it to 4 slots\nplan: wipes slot 3: P.: 3 --> BENCH / Vers.: 1"},
      {{"dmx-program", "fx.bin", "--format", "bin", "-n"}, 0, "plan: program every fixture of device type 7"},
      {{"update-firmware", "VARDO2_V51.hex", "-n"}, 0,
       "plan: replace the programmer's firmware with VARDO2_V51.hex: \"VARDO  <Vers.: 51"},
      {{"update-firmware", "VARDO2_V52.hex", "-n"}, 1, "the file VARDO2_V52.hex has no information block"},
      {{"update-firmware", "VARDO2_V52.hex", "-n", "--force"}, 0,
       "plan: replace the programmer's firmware with VARDO2_V52.hex (no information block)"},
      {{"dmx-set", "1=5", "7=255", "--clear", "-n"}, 0, "plan: dmx output on with 1=5 7=255, every other channel 0"},
  };
  {
    SimProcess sim(dir.path(), {"--processor", "20", "--state", state});
    for (const DryRunCase& c : cases) {
      std::vector<std::string> args = c.args;
      // Reads two arguments, so each row of the table needs at least two.
      SCOPED_TRACE(args[0] + " " + args[1]);
      args.insert(args.end(), {"--port", sim.link});
      const CliResult r = station.run(args);
      EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
      EXPECT_THAT(r.err, HasSubstr(c.expected));
      // Only accepted runs are held to the programmer line and the closing line; a refused one has
      // just its message checked.
      if (c.exitCode == 0) {
        EXPECT_THAT(r.err, HasSubstr("plan: programmer Vardo (type 164)"));
        EXPECT_THAT(r.err, HasSubstr("vardo-cli: dry run: nothing was changed\n"));
      }
    }
    const Json j = Json::parse(station.run({"erase", "-n", "--json", "--port", sim.link}).out);
    EXPECT_EQ(j["dry_run"], true);
    // Still the default, although rows above passed --processor: a dry run does not keep its
    // options.
    EXPECT_EQ(j["processor"]["source"], "default");
  }
  EXPECT_EQ(filesIn(state), deviceBefore) << "a dry run changed the programmer, its slots or the chip";
  // Only the settings and the history are compared, because huge.bin was added after the
  // recording. A missing file makes at() throw, which fails the test as well.
  EXPECT_EQ(filesIn(dir.file("station")).at(station.file("DefaultW.dat")), stationBefore.at(station.file("DefaultW.dat")));
  EXPECT_EQ(station.read("HistoryW.TXT"), stationBefore.at(station.file("HistoryW.TXT")));

  // Without a programmer a dry run cannot go ahead.
  const CliResult none = station.run({"program", "serial.bin", "--format", "bin", "-n", "--port", dir.file("nothing")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_THAT(none.err, HasSubstr("No connection to the programmer"));

  // The number the dry run named is the one the next chip gets: nothing was reserved.
  SimProcess sim(dir.path(), {"--processor", "20"});
  const CliResult r =
      station.run({"program", "serial.bin", "--format", "bin", "--no-lock", "--json", "--port", sim.link});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["serial_programmed"], "07000042");
}

TEST_F(ScriptRunsTest, OptionsHoldForOneRunUnlessRemembered) {
  SimProcess sim(dir.path(), {"--processor", "20"});
  const std::vector<std::string> plain{"program", "plain.bin", "--format", "bin", "--processor", "20",
                                       "--no-verify", "--no-lock", "--port", sim.link};
  // Takes args by value, so that plain stays unchanged and can be extended anew for each run.
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::vector<std::string> oneRun{"--fuses", "ff:d9:e1", "--variant", "XY12"};

  CliResult r = station.run(with(plain, oneRun));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("plan: fuses ext FF high D9 low E1 from the option --fuses\n"));
  r = station.run(with(plain, {"-n"}));
  // The low fuse is back at EF; E1 held only for the run before.
  EXPECT_THAT(r.err, HasSubstr("plan: fuses ext FF high D9 low EF from the settings (default) (the image has none)\n"));
  // Neither the settings file (its fuses, its Quick-Prog list) nor the variant keep the options.
  const std::string fusesOfTheRun = "=" + std::to_string(0xFFD9E1) + "\n";
  EXPECT_THAT(settingsText(), Not(HasSubstr("=XY12")));
  EXPECT_THAT(settingsText(), Not(HasSubstr(fusesOfTheRun)));
  EXPECT_THAT(settingsText(), Not(HasSubstr("=225\n"))) << "the low fuse E1";
  // Uses another image than the run before, so the variant shown comes from the station's settings
  // and not from something remembered for plain.bin.
  r = station.run({"program", "serial.bin", "--format", "bin", "-n", "--port", sim.link});
  EXPECT_THAT(r.err, HasSubstr(", variant \"00000000\" from the settings (default)\n"));

  // The same run as the first, with --remember added. Afterwards the fuses are remembered for the
  // file, while the variant becomes the settings' default and so shows up for serial.bin too.
  r = station.run(with(with(plain, oneRun), {"--remember"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = station.run(with(plain, {"-n", "--json"}));
  EXPECT_THAT(r.err, HasSubstr("plan: fuses ext FF high D9 low E1 remembered for the file (the image has none)\n"));
  EXPECT_EQ(Json::parse(r.out)["fuses"]["source"], "remembered");
  EXPECT_THAT(settingsText(), HasSubstr("=XY12"));
  EXPECT_THAT(settingsText(), HasSubstr(fusesOfTheRun));
  EXPECT_THAT(settingsText(), HasSubstr("=225\n"));
  r = station.run({"program", "serial.bin", "--format", "bin", "-n", "--port", sim.link});
  EXPECT_THAT(r.err, HasSubstr(", variant \"XY12\" from the settings (default)\n"));
  // An option still goes before the remembered variant.
  r = station.run({"program", "serial.bin", "--format", "bin", "-n", "--variant", "Q", "--port", sim.link});
  EXPECT_THAT(r.err, HasSubstr(", variant \"Q\" from the option --variant\n"));
}

TEST_F(ScriptRunsTest, InfoAndConvertWarnOfBigFilesAndEscapeTheTexts) {
  std::string big(16 * 1024 * 1024 + 5, '\x11');
  station.write("big.bin", big);
  big.clear();
  const std::string warning = "File larger than the 16 MiB buffer: only its first 16 MiB were loaded";
  CliResult r = station.run({"info", "--format", "bin", "big.bin"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("vardo-cli: warning: " + warning));
  r = station.run({"info", "--format", "bin", "big.bin", "--json"});
  bool warned = false;
  const Json report = Json::parse(r.out);
  for (const Json& m : report["messages"]) {
    // In the JSON report the kind stands in its own field, so the text has to begin with the
    // warning itself, without the prefix seen on stderr.
    warned = warned || (m["kind"] == "warning" && m["text"].get<std::string>().find(warning) == 0);
  }
  EXPECT_TRUE(warned) << r.out;
  r = station.run({"convert", "--from", "bin", "--to", "bin", "big.bin", "out.bin"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr(warning));
  // The five bytes beyond 16 MiB are cut off; the conversion still succeeds with exit code 0.
  EXPECT_EQ(fs::file_size(station.file("out.bin")), 16u * 1024 * 1024);

  // A title with an escape sequence, a bell, a backslash, a lone high byte and a UTF-8 letter.
  station.write("odd.bin", imageWithBlock(300, 64, 7, 9, 20, "T\x1B[2J\a\\\xE9\xC3\xA4"));
  r = station.run({"info", "--format", "bin", "odd.bin"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("datainfo=T\\x1B[2J\\x07\\\\\\xE9\xC3\xA4"));
  // The raw control and high bytes may not appear anywhere in the output, not just in the title.
  // The length 3 covers exactly the bytes searched for.
  EXPECT_EQ(r.out.find_first_of(std::string("\x1B\a\xE9", 3)), std::string::npos);
}

TEST_F(ScriptRunsTest, SettingsWithoutAFileShowTheDefaults) {
  fs::create_directories(dir.file("empty"));
  // No folder is named here, and in that case a missing settings file is no error.
  const Json j = Json::parse(station.run({"settings", "--json"}).out);
  EXPECT_EQ(j["defaults"], true);
  EXPECT_EQ(j["lines"].size(), 97u);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
  };
  const Case cases[] = {
      {{"settings"}, 0, "these are the defaults the program would use"},
      {{"settings", "--lang", "de"}, 0, "dies sind die Vorgaben, die das Programm nehmen wuerde"},
      // A folder named on the command line must hold the file.
      {{"settings", dir.file("empty")}, 1, "no settings file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliResult r = station.run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
    if (c.exitCode != 0) continue;
    int values = 0;
    for (int n = 1; n <= 97; ++n) {
      const std::string key = std::to_string(n) + "=";
      // Looks for the key at the start of the output or right after a line break; otherwise 1=
      // would also be found inside 11=. Each number adds at most one, so 97 means that none is
      // missing.
      values += r.out.rfind(key, 0) == 0 || r.out.find("\n" + key) != std::string::npos;
    }
    EXPECT_EQ(values, 97) << r.out;
    EXPECT_THAT(r.out, HasSubstr("=00000000\n")) << "the order variant's default";
  }
  EXPECT_FALSE(fs::exists(station.file("DefaultW.dat"))) << "showing the defaults writes no file";
}

}  // namespace
}  // namespace vardo::test
