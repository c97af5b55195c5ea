// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/PortSignals.h"

#include <signal.h>
#include <sys/ioctl.h>

#include <atomic>

namespace vardo {
namespace {

// Shared between normal code and the signal handler, hence atomic; -1 means there is nothing to
// clear.
std::atomic<int> exclusiveFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

extern "C" void releaseAndDie(int sig) {
  releaseExclusivePort();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered with the default action once the handler returns
}

}  // namespace

void noteExclusivePort(int fd) { exclusiveFd.store(fd); }

void releaseExclusivePort() {
  const int fd = exclusiveFd.load();
  if (fd >= 0) ::ioctl(fd, TIOCNXCL);
}

void releaseExclusivePortWhenKilled() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    // Only a default action is replaced. A signal that is ignored, as SIGHUP is under nohup, stays
    // ignored, and a second call finds its own handler and changes nothing.
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = releaseAndDie;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace vardo
