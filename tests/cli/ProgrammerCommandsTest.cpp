// vardo-cli's programmer commands (path in VARDO_CLI) against vardo-sim (VARDO_SIM) on a
// pseudo-terminal, in real time. vardo-cli keeps its settings and journals in the folder of its
// program file, so every run starts from a hard link of it in a fresh folder of its own.
#include "support/ScriptedUi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Starts `program` with `args` in `folder`; stdin is /dev/null, stdout and stderr go to
// folder/<tag>.out and folder/<tag>.err.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            const std::string& tag) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string out = folder + "/" + tag + ".out", err = folder + "/" + tag + ".err";
    const int in = open("/dev/null", O_RDONLY);
    if (chdir(folder.c_str()) != 0 || in < 0 || dup2(in, STDIN_FILENO) < 0 ||
        !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) {
      _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int exitCodeOf(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// A folder with its own vardo-cli, as one station of a production line: settings, journals and
// the link log of its runs stay in it.
class Station {
 public:
  explicit Station(std::string folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    std::error_code ec;
    fs::create_hard_link(VARDO_CLI, cli(), ec);
    if (ec) fs::copy_file(VARDO_CLI, cli(), ec);
  }
  std::string cli() const { return folder_ + "/vardo-cli"; }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

  pid_t start(const std::vector<std::string>& args) { return spawn(cli(), args, folder_, "cli"); }
  CliResult finish(pid_t pid) {
    CliResult r;
    r.exitCode = exitCodeOf(pid);
    r.out = read("cli.out");
    r.err = read("cli.err");
    return r;
  }
  CliResult run(const std::vector<std::string>& args) { return finish(start(args)); }

  void write(const std::string& name, const std::string& bytes) const {
    std::FILE* f = std::fopen(file(name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string read(const std::string& name) const { return readFile(file(name)); }

 private:
  std::string folder_;
};

// vardo-sim --link <folder>/link with the options, until stop() (SIGTERM; --state is saved then).
class SimProcess {
 public:
  SimProcess(const std::string& folder, std::vector<std::string> options) : link(folder + "/link") {
    options.insert(options.begin(), {"--link", link});
    pid_ = spawn(VARDO_SIM, options, folder, "sim");
    for (int i = 0; i < 500 && !fs::exists(link); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~SimProcess() { stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    exitCodeOf(pid_);
    pid_ = -1;
  }
  const std::string link;

 private:
  pid_t pid_ = -1;
};

// `size` pattern bytes with a version-7 information block (8 bytes before the signature at
// `at`): processor `proz`, main version `version`, device type `type`, the title.
std::string imageWithBlock(size_t size, size_t at, int type, int version, int proz, const std::string& title) {
  std::string s;
  for (size_t i = 0; i < size; ++i) s.push_back(char((i * 13 + i / 256 + 1) & 0xFF));
  const std::string block = std::string("\x00\x00\x05\x07\x04\x04\x03", 7) + char(type) + "\xA5\x55\x07" +
                            char(version) + char(proz) + "\x11\x22\x33" + title + std::string(1, '\0');
  s.replace(at - 8, block.size(), block);
  return s;
}

// `bytes` from address 0 as standard Intel HEX, 16 bytes a record.
std::string intelHex(const std::string& bytes) {
  std::string out;
  char line[64];
  for (size_t a = 0; a < bytes.size(); a += 16) {
    const size_t n = std::min<size_t>(16, bytes.size() - a);
    unsigned sum = unsigned(n) + unsigned(a >> 8) + unsigned(a & 0xFF);
    std::snprintf(line, sizeof line, ":%02X%04X00", unsigned(n), unsigned(a));
    out += line;
    for (size_t i = 0; i < n; ++i) {
      const unsigned b = uint8_t(bytes[a + i]);
      sum += b;
      std::snprintf(line, sizeof line, "%02X", b);
      out += line;
    }
    std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += line;
  }
  return out + ":00000001FF\r\n";
}

class ProgrammerCommandsTest : public ::testing::Test {
 protected:
  TempDir dir;
  Station station{dir.file("station")};
};

TEST_F(ProgrammerCommandsTest, ProgramVerifyReadAndDumpTheChip) {
  SimProcess sim(dir.path(), {"--processor", "20"});  // ATMEGA 8: 8 KiB
  std::string image;
  for (int i = 0; i < 300; ++i) image.push_back(char((i * 7 + 3) & 0xFF));
  station.write("fw.bin", image);
  const std::vector<std::string> chip{"--format", "bin", "--processor", "20", "--port", sim.link};

  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), chip.begin(), chip.end());
    return args;
  };
  CliResult r = station.run(with({"program", "fw.bin", "--verify", "--no-lock"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Programmieren ohne Fehler beendet !!!"));
  EXPECT_THAT(station.read("HistoryW.TXT"), HasSubstr("fw.bin"));

  r = station.run(with({"verify", "fw.bin"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = station.run(with({"read", "back.bin"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string back = station.read("back.bin");
  ASSERT_EQ(back.size(), 8192u);
  EXPECT_EQ(back.substr(0, 300), image);
  EXPECT_EQ(back.substr(300), std::string(8192 - 300, '\xFF'));

  r = station.run({"dump", "--source", "flash", "--block", "0", "--port", sim.link});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("  000000      03 0A 11 18 1F 26 2D 34 3B 42 49 50 57 5E 65 6C    .....&-4;BIPW^el\n"));

  // Another image no longer matches.
  image[100] = char(image[100] ^ 1);
  station.write("other.bin", image);
  r = station.run(with({"verify", "other.bin"}));
  EXPECT_EQ(r.exitCode, 1) << r.err;
}

// dmx-program, update-firmware and slot-store are long by the workflows' own waits (about 15, 16
// and 4 s), so they run side by side, each with its own station and programmer.
TEST_F(ProgrammerCommandsTest, DmxProgramFirmwareUpdateAndSlotStoreSideBySide) {
  Station dmxStation(dir.file("dmx")), updateStation(dir.file("update"));
  SimProcess dmxSim(dir.file("dmx"), {"--fixture", "7:25:1", "--fixture", "8:25:1", "--state", dir.file("state")});
  SimProcess updateSim(dir.file("update"), {"--firmware-version", "50"});
  SimProcess slotSim(dir.path(), {"--slots", "4", "--flash-code", "38"});
  const std::string fixtureImage = imageWithBlock(256, 64, 7, 9, 25, "FIXTURE");
  dmxStation.write("fx.bin", fixtureImage);
  updateStation.write("VARDO2_V51.hex", intelHex(imageWithBlock(512, 64, 1, 51, 25, "VARDO")));
  station.write("slot.bin", imageWithBlock(2048, 32, 9, 1, 25, "BENCH"));

  const pid_t dmx = dmxStation.start({"dmx-program", "fx.bin", "--format", "bin", "--port", dmxSim.link});
  const pid_t update = updateStation.start({"update-firmware", "VARDO2_V51.hex", "--port", updateSim.link});
  const CliResult stored = station.run({"slot-store", "3", "slot.bin", "--format", "bin", "--port", slotSim.link});

  EXPECT_EQ(stored.exitCode, 0) << stored.err;
  const std::string directory = "P.: 1 --> Empty\nP.: 2 --> Empty\nP.: 3 --> BENCH / Vers.: 1\nP.: 4 --> Empty\n";
  EXPECT_EQ(stored.out, directory);
  const CliResult listed = station.run({"slot-list", "--port", slotSim.link});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, directory);
  // A slot the 4-slot scheme does not have.
  const CliResult beyond = station.run({"slot-store", "5", "slot.bin", "--format", "bin", "--port", slotSim.link});
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_THAT(beyond.err, HasSubstr("the programmer has 4 slots; slot 5 does not exist"));

  const CliResult d = dmxStation.finish(dmx);
  EXPECT_EQ(d.exitCode, 0) << d.err;
  EXPECT_THAT(d.err, HasSubstr("Main-CPU starten..."));
  dmxSim.stop();  // saves the fixtures
  const std::string fixture0 = readFile(dir.file("state/fixture-0.bin"));
  const std::string fixture1 = readFile(dir.file("state/fixture-1.bin"));
  EXPECT_EQ(fixture0.substr(0, 256), fixtureImage);
  EXPECT_NE(fixture1.substr(0, 256), fixtureImage) << "the fixture of device type 8 was programmed";

  const CliResult u = updateStation.finish(update);
  EXPECT_EQ(u.exitCode, 0) << u.err;
  EXPECT_THAT(u.err, HasSubstr("programmer firmware version now 51"));
}

struct FailureCase {
  const char* what;
  std::vector<std::string> args;  // "LINK": a path where no programmer answers
  int exitCode;
  const char* message;
};

TEST_F(ProgrammerCommandsTest, UsageErrorsAndNoProgrammer) {
  const FailureCase cases[] = {
      {"no image", {"program", "--port", "COM1"}, 2, "one image FILE is required"},
      {"port out of range", {"slot-list", "--port", "COM11"}, 2, "--port takes COM1..COM10 or a device path"},
      {"no port", {"dmx-program", "fx.bin"}, 2, "--port is required"},
      {"unknown source", {"dump", "--source", "disk"}, 2, "--source takes flash, ram, storage or buffer"},
      {"no programmer", {"verify", "fx.bin", "--format", "bin", "--port", "LINK"}, 1,
       "Keine Verbindung zum Programmer --> COM-Port pruefen"},
      {"no programmer for the slots", {"slot-list", "--port", "LINK"}, 1, "ReadFileListFromVardo"},
      // The page size comes from the processor: one that contradicts the image is refused.
      {"processor against the image",
       {"dmx-program", "fx.bin", "--format", "bin", "--port", "LINK", "--processor", "20"}, 1,
       "--processor 20 (ATMEGA 8) contradicts the image's information block, which names 25 (ATMEGA 128)"},
      {"processor against the image, forced",
       {"dmx-program", "fx.bin", "--format", "bin", "--port", "LINK", "--processor", "20", "--force"}, 1,
       "Keine Verbindung zum Programmer --> COM-Port pruefen"},
  };
  station.write("fx.bin", imageWithBlock(256, 64, 7, 9, 25, "FIXTURE"));
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "LINK") a = dir.file("nothing");
    }
    const CliResult r = station.run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace vardo::test
