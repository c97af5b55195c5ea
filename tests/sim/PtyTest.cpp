// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-sim as a process: the program's own serial port talks to it through the symlinked pty.
#include "SimTestHelpers.h"
#include "link/ComRt.h"
#include "link/MemoryBridge.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vardo::sim::test {
namespace {

using namespace vardo::ComRt;
namespace fs = std::filesystem;

// Runs vardo-sim with the arguments; stdout and stderr go to files in `dir`.
pid_t spawn(const std::vector<std::string>& args, const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string out = dir + "/sim.out", err = dir + "/sim.err";
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
    std::vector<char*> argv{const_cast<char*>(VARDO_SIM)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VARDO_SIM, argv.data());
    _exit(127);
  }
  return pid;
}

int finish(pid_t pid, int sig = SIGTERM) {
  kill(pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runToEnd(const std::vector<std::string>& args, const std::string& dir) {
  const pid_t pid = spawn(args, dir);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool waitFor(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = fs::current_path();
    fs::current_path(dir_.path());
    resetState();
  }
  void TearDown() override {
    CLOSECOM();
    resetState();
    fs::current_path(oldDir_);
  }
  std::string link() const { return dir_.file("vardo"); }
  void connect() {
    setPortPath(link());
    CREATECOM();
    OPENCOM(1, 115200);
  }
  int ask(const Bytes& bytes) {
    for (uint8_t b : bytes) OUTCOM(b);
    return INCOM();
  }

  vardo::test::TempDir dir_;
  fs::path oldDir_;
  MemoryBridge noBridge_;
};

TEST_F(PtyTest, ServesTheProgramsSerialPortAndKeepsItsStateAcrossRuns) {
  const std::string state = dir_.file("state");
  const pid_t pid = spawn({"--link", link(), "--state", state, "--slots", "4", "--log", dir_.file("traffic.txt")},
                          dir_.path());
  ASSERT_TRUE(waitFor(link()));
  connect();
  CLEARINCOM();
  EXPECT_EQ(ask(repeat(0xC0, 4) + syncPattern() + repeat(0xC0, 5) + Bytes{0xC1}), 164);
  OUTCOM(0xC2);
  EXPECT_EQ(INCOM(), 50);
  EXPECT_EQ(INCOM(), 3);
  EXPECT_EQ(INCOM(), 40);
  EXPECT_EQ(INCOM(), 4);
  // One block into slot 1, a version byte of 9 at header offset 8.
  Bytes block(32, 0x20);
  block[8] = 9;
  EXPECT_EQ(ask({0xE4, 1, 0xD9}), 6);
  TDATARY da{};
  for (size_t i = 0; i < 32; ++i) da[i] = block[i];
  OUTCOM32DBT(0xE7, da);
  EXPECT_EQ(INCOM(), (32 * 0x20 - 0x20 + 9) & 0xFF);
  EXPECT_EQ(ask({0xDA}), 6);
  EXPECT_EQ(ask({0xDC}), 6);
  CLOSECOM();
  EXPECT_EQ(finish(pid), 0);
  EXPECT_FALSE(fs::exists(link()));
  EXPECT_NE(dir_.read("traffic.txt").find("PC>SIM E7 20 20"), std::string::npos);

  const pid_t again = spawn({"--link", link(), "--state", state}, dir_.path());
  ASSERT_TRUE(waitFor(link()));
  OPENCOM(1, 115200);
  OUTCOM(0xC2);
  for (int i = 0; i < 3; ++i) INCOM();
  EXPECT_EQ(INCOM(), 4);  // the slot scheme came back with the storage
  EXPECT_EQ(ask({0xE3, 1}), 9);
  CLOSECOM();
  EXPECT_EQ(finish(again), 0);
}

TEST_F(PtyTest, PacedRunReportsItsTimeOnSignalAndAtExit) {
  const pid_t pid = spawn({"--link", link(), "--pace", "--no-target"}, dir_.path());
  ASSERT_TRUE(waitFor(link()));
  connect();
  EXPECT_EQ(ask({0xD0}), 0xFF);
  kill(pid, SIGUSR1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CLOSECOM();
  EXPECT_EQ(finish(pid), 0);
  const std::string err = dir_.read("sim.err");
  EXPECT_NE(err.find("wire in 1 bytes"), std::string::npos) << err;
  EXPECT_NE(err.find("link minimum"), std::string::npos) << err;
}

// Whether the pty carries the exclusive-use flag, asked through a descriptor of our own (root may
// open it all the same); -1 when it cannot be asked.
int exclusiveFlag(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int flag = -1;
  if (fd >= 0 && ::ioctl(fd, TIOCGEXCL, &flag) != 0) flag = -1;
  if (fd >= 0) ::close(fd);
  return flag;
}

// A client process that opens the link as the program does (exclusive use), says so on `ready`
// and then waits to be killed.
pid_t holdingClient(const std::string& link, int ready) {
  const pid_t pid = fork();
  if (pid == 0) {
    setPortPath(link);
    CREATECOM();
    OPENCOM(1, 115200);
    const char answer = portOpenError() == 0 ? 'y' : 'n';
    if (::write(ready, &answer, 1) != 1) _exit(1);
    for (;;) ::pause();
  }
  return pid;
}

TEST_F(PtyTest, AKilledClientDoesNotLockOutTheNextOne) {
  const pid_t sim = spawn({"--link", link()}, dir_.path());
  ASSERT_TRUE(waitFor(link()));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const pid_t client = holdingClient(link(), ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y') << "the link was locked out";
    // The flag stays while the client lives, though others open and close the device meanwhile.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(exclusiveFlag(link()), 1);
    kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
    int flag = 1;
    for (int i = 0; i < 300 && flag != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      flag = exclusiveFlag(link());
    }
    EXPECT_EQ(flag, 0);
  }
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(finish(sim), 0);
  EXPECT_NE(dir_.read("sim.err").find("cleared"), std::string::npos);
}

TEST_F(PtyTest, HelpAndBadOptions) {
  EXPECT_EQ(runToEnd({"--help"}, dir_.path()), 0);
  EXPECT_NE(dir_.read("sim.out").find("--fixture TYPE:PROC:VERSION"), std::string::npos);
  EXPECT_EQ(runToEnd({"--link", link(), "--slots", "8"}, dir_.path()), 2);
  EXPECT_EQ(runToEnd({"--frobnicate"}, dir_.path()), 2);
  dir_.write("vardo", "a file");
  EXPECT_EQ(runToEnd({"--link", link()}, dir_.path()), 1);  // never clobbers a file
}

}  // namespace
}  // namespace vardo::sim::test
