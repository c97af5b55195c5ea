// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-sim: the simulated Vardo programmer on a pseudo-terminal.
#include "PtyServer.h"
#include "SimOptions.h"
#include "Simulator.h"
#include "StateStore.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the simulator until a signal stops it. Signal handlers only set these flags, which the
// server is given to act on. State is loaded before serving and saved after it, so changes reach
// the folder only when serve returns.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t reportRequested = 0;
volatile std::sig_atomic_t swapRequested = 0;

void onStop(int) { stopRequested = 1; }
void onReport(int) { reportRequested = 1; }
void onSwap(int) { swapRequested = 1; }

void installSignals() {
  // The flags stay zero, without SA_RESTART, so a signal can interrupt a blocking wait.
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = onReport;
  sigaction(SIGUSR1, &sa, nullptr);
  sa.sa_handler = onSwap;
  sigaction(SIGUSR2, &sa, nullptr);
  // Writing to a closed pipe then fails with an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vardo::sim;
  CommandLine cl;
  std::string error;
  if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), cl, error)) {
    std::fprintf(stderr, "vardo-sim: %s\n\n%s", error.c_str(), usageText().c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  // Installed before the state is loaded, so that an early signal is remembered as a flag.
  installSignals();
  Simulator sim(cl.options);
  if (!cl.stateDir.empty() && !loadState(sim, cl.stateDir, cl.fixturesGiven, error)) {
    std::fprintf(stderr, "vardo-sim: %s\n", error.c_str());
    return 1;
  }
  PtyServer server(sim, cl.linkPath);
  if (!server.open(error) || (!cl.logFile.empty() && !server.openLog(cl.logFile, error))) {
    std::fprintf(stderr, "vardo-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("vardo-sim: serving on %s (%s)\n", cl.linkPath.c_str(), server.slaveName().c_str());
  // Output to a pipe is buffered; the flush lets a waiting script see the line at once.
  std::fflush(stdout);
  server.setSwapFlag(&swapRequested);
  server.serve(stopRequested, reportRequested);
  int rc = 0;
  if (!cl.stateDir.empty() && !saveState(sim, cl.stateDir, error)) {
    std::fprintf(stderr, "vardo-sim: %s\n", error.c_str());
    // The statistics are still printed when saving fails; only the exit code tells.
    rc = 1;
  }
  std::fprintf(stderr, "%s\n", server.statsText().c_str());
  return rc;
}
