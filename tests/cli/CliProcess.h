// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running vardo-cli (path in VARDO_CLI) and vardo-sim (VARDO_SIM) as processes of their own, on
// a pseudo-terminal, in real time. vardo-cli keeps its settings and journals in the folder of its
// program file (the marker vardo.portable beside it), so every station starts from a hard link
// of it in a fresh folder of its own.
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vardo::test {

namespace fs = std::filesystem;

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Starts `program` with `args` in `folder`; stdin is /dev/null, stdout and stderr go to
// folder/<tag>.out and folder/<tag>.err. With `asNobody` (when the tests run as root) the program
// runs as user and group 65534, after its output files were made.
inline pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            const std::string& tag, bool asNobody = false) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string out = folder + "/" + tag + ".out", err = folder + "/" + tag + ".err";
    const int in = open("/dev/null", O_RDONLY);
    if (chdir(folder.c_str()) != 0 || in < 0 || dup2(in, STDIN_FILENO) < 0 ||
        !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) {
      _exit(127);
    }
    if (asNobody && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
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

inline int exitCodeOf(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readFile(const std::string& path) {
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
    write("vardo.portable", "");  // the station's files stay beside its vardo-cli
  }
  std::string cli() const { return folder_ + "/vardo-cli"; }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

  pid_t start(const std::vector<std::string>& args, bool asNobody = false) {
    return spawn(cli(), args, folder_, "cli", asNobody);
  }
  CliResult finish(pid_t pid) {
    CliResult r;
    r.exitCode = exitCodeOf(pid);
    r.out = read("cli.out");
    r.err = read("cli.err");
    return r;
  }
  CliResult run(const std::vector<std::string>& args) { return finish(start(args)); }
  // As an unprivileged user (user 65534 when the tests run as root).
  CliResult runAsNobody(const std::vector<std::string>& args) { return finish(start(args, true)); }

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
    fs::create_directories(folder);
    pid_ = spawn(VARDO_SIM, options, folder, "sim");
    for (int i = 0; i < 500 && !fs::exists(link); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~SimProcess() { stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  // SIGUSR2 takes the board off the cable or puts the next one on.
  void swapBoard() const { send(SIGUSR2); }
  // SIGSTOP freezes the programmer (it answers nothing, the link stays), SIGCONT thaws it.
  void send(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
  }
  pid_t pid() const { return pid_; }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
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
inline std::string imageWithBlock(size_t size, size_t at, int type, int version, int proz, const std::string& title) {
  std::string s;
  for (size_t i = 0; i < size; ++i) s.push_back(char((i * 13 + i / 256 + 1) & 0xFF));
  const std::string block = std::string("\x00\x00\x05\x07\x04\x04\x03", 7) + char(type) + "\xA5\x55\x07" +
                            char(version) + char(proz) + "\x11\x22\x33" + title + std::string(1, '\0');
  s.replace(at - 8, block.size(), block);
  return s;
}

// `bytes` from address 0 as standard Intel HEX, 16 bytes a record.
inline std::string intelHex(const std::string& bytes) {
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

// Waits until the station's `file` holds `text` at least `times` times (up to 90 s: the runs
// of a sanitizer build beside other tests can be slow).
inline bool waitForText(const Station& station, const std::string& file, const std::string& text, size_t times = 1) {
  for (int i = 0; i < 9000; ++i) {
    const std::string content = station.read(file);
    size_t found = 0;
    for (size_t pos = content.find(text); pos != std::string::npos; pos = content.find(text, pos + 1)) ++found;
    if (found >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A test with a temporary folder and one station in it.
class StationTest : public ::testing::Test {
 protected:
  TempDir dir;
  Station station{dir.file("station")};
};

// Whether the device carries the exclusive-use flag (root may open it all the same).
inline bool exclusive(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int flag = -1;
  const bool asked = fd >= 0 && ::ioctl(fd, TIOCGEXCL, &flag) == 0;
  if (fd >= 0) ::close(fd);
  return !asked || flag != 0;
}

// The command names that vardo-cli's overall help lists ("  NAME ARGS" lines).
inline std::vector<std::string> commandNames(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help.substr(help.find("\nCommands:\n") + 1));
  static const std::regex command("^  ([a-z][a-z-]*)( .*)?$");
  for (std::string line; std::getline(in, line) && !line.empty();) {
    std::smatch m;
    if (std::regex_match(line, m, command)) names.push_back(m[1]);
  }
  return names;
}

// Every "--option" and "-x" option a help text names.
inline std::set<std::string> optionsIn(const std::string& help) {
  std::set<std::string> options;
  static const std::regex option(R"((^|[\s\[|(,])(--[a-z][a-z0-9-]*|-[a-zA-Z])\b)");
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) options.insert((*it)[2]);
  return options;
}

}  // namespace vardo::test
