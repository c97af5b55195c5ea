// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace vardo::test {
namespace {

// Runs a test's check in a forked child, giving up root there first if asked to, and turns the
// failures gtest recorded into the exit status, so that a user id or file size limit changed
// inside a check does not reach the parent.
constexpr uid_t kNobody = 65534;

bool becomeNobody(const std::string& folder) {
  std::error_code ec;
  if (::lchown(folder.c_str(), kNobody, kNobody) != 0) return false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  // The user id goes last: once it is dropped, the process may no longer change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace

int runInChild(const std::function<void()>& check) {
  // Text still buffered at the fork would be printed by both processes.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    check();
    std::fflush(stdout);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void limitFileSize(off_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

int runUnprivileged(const std::string& folder, const std::function<void()>& check) {
  return runInChild([&] {
    if (::geteuid() == 0) {
      // A failed ASSERT leaves only this lambda, so the check is skipped and the child exits with
      // 1.
      ASSERT_TRUE(becomeNobody(folder)) << "cannot become user " << kNobody;
    }
    check();
  });
}

}  // namespace vardo::test
