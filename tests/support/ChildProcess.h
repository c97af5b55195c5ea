// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks that must run in a process of their own: under a limit on the size of files written
// (a full disk without filling one), or as an unprivileged user (the tests run as root in CI, and
// root may write read-only files). The check uses the usual EXPECT/ASSERT macros; the child's
// failures are printed by the child and make its exit status 1.
#include <sys/types.h>

#include <functional>
#include <string>

namespace vardo::test {

// Runs `check` in a forked child; its exit status (0: the check passed), -1 when it did not exit.
int runInChild(const std::function<void()>& check);

// In the child: files written may not grow beyond `bytes`; writes beyond fail with EFBIG
// instead of killing the process.
void limitFileSize(off_t bytes);

// Runs `check` in a forked child as the user and group 65534 when the tests run as root (the
// folder `folder` and all in it are given to that user first), else as the current user.
int runUnprivileged(const std::string& folder, const std::function<void()>& check);

}  // namespace vardo::test
