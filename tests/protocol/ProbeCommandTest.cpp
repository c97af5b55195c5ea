// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli probe on a pseudo-terminal served by the simulated programmer, in real time.
#include "Simulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;

// Runs the built vardo-cli as a child process on a pseudo-terminal and checks its exit code and
// printed text. The parent plays the programmer: it passes bytes between the master side and a
// simulator while it collects the child's standard output through a pipe. Each test describes its
// programmer in the simulator's options. Time is real here, and a child that hangs is killed after
// 20 seconds.
struct ProbeRun {
  int exitCode = -1;
  std::string out;
};

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs "vardo-cli probe --port <pty>" while the simulator answers on the other side.
ProbeRun runProbe(const std::string& cli, sim::Simulator& sim) {
  ProbeRun run;
  int master = -1, slave = -1;
  char name[128] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return run;
  termios raw{};
  tcgetattr(slave, &raw);
  // Without raw mode the terminal would echo bytes, translate line ends and hold input back until
  // a line is complete, which breaks a binary protocol.
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  int out[2];
  if (pipe(out) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(master);
    execl(cli.c_str(), cli.c_str(), "probe", "--port", name, static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves without running the exit handlers and buffers
    // copied from the test process.
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  const int64_t giveUp = steadyNs() + 20'000'000'000;
  int status = 0;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // The short time-out keeps the loop turning without input, so that answers the simulator
    // releases later still go out.
    if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
      uint8_t buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) sim.write(buf, size_t(n), steadyNs());
    }
    const auto answer = sim.readAll(steadyNs());
    if (!answer.empty() && write(master, answer.data(), answer.size()) < 0) break;
    char text[4096];
    for (ssize_t n; (n = read(out[0], text, sizeof text)) > 0;) run.out.append(text, size_t(n));
    if (waitpid(child, &status, WNOHANG) == child) break;
    if (steadyNs() > giveUp) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
  }
  char text[4096];
  // Text printed between the last read in the loop and the child's exit is still in the pipe.
  for (ssize_t n; (n = read(out[0], text, sizeof text)) > 0;) run.out.append(text, size_t(n));
  close(out[0]);
  close(master);
  // The parent keeps its own slave descriptor until the end, so the master side sees no hang-up
  // before the child opens the port.
  close(slave);
  // A child that was killed has no exit code, and the result stays -1.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

class ProbeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cli_ = std::string(VARDO_BINARY_DIR) + "/tools/cli/vardo-cli";
    if (access(cli_.c_str(), X_OK) != 0) GTEST_SKIP() << "vardo-cli is not built";
  }
  std::string cli_;
};

TEST_F(ProbeCommandTest, PrintsTheIdentityAndTheRawSlotDirectory) {
  sim::Options o;
  o.firmwareVersion = 51;
  o.bootloaderVersion = 4;
  o.flashCode = 38;
  o.slotCount = 4;
  sim::Simulator sim(o);
  const ProbeRun run = runProbe(cli_, sim);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("progrtyp=164\npgvers=51\npgblvers=4\nflashcode=38\npgfileanz=4\n"));
  EXPECT_THAT(run.out, HasSubstr("slot=1 vnr=255 name=\n"));
  EXPECT_THAT(run.out, HasSubstr("slot=16 vnr=255 name=\n"));
}

TEST_F(ProbeCommandTest, ProgrammerInItsBootloaderAnswersWithoutDirectory) {
  sim::Options o;
  o.startInBootloader = true;
  sim::Simulator sim(o);
  const ProbeRun run = runProbe(cli_, sim);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("progrtyp=165\n"));
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("slot=")));
}

TEST_F(ProbeCommandTest, SilentProgrammerExitsWithOne) {
  sim::Options o;
  o.identity = sim::Identity::Silent;
  sim::Simulator sim(o);
  const ProbeRun run = runProbe(cli_, sim);
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_THAT(run.out, HasSubstr("progrtyp=-1\n"));
}

}  // namespace
}  // namespace vardo::test
