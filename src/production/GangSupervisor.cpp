// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/GangSupervisor.h"

#include "ui/Clock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vardo::production {
namespace {

// With its pipes closed, a bay is only waited for: a short sleep then looks again.
constexpr int kReapEveryMs = 20;
// cancelNow's second interrupt follows the first after this long.
constexpr int64_t kSecondInterruptMs = 300;

}  // namespace

GangSupervisor::GangSupervisor(std::string program, std::vector<Bay> bays)
    : program_(std::move(program)), bays_(std::move(bays)) {}

// Does not wait for the bays. Reaping first keeps SIGINT from going to a process that has already
// ended, and bays that interrupt() has already signalled get no further signal from here.
GangSupervisor::~GangSupervisor() {
  for (Bay& bay : bays_) {
    reap(bay);
    if (!bay.reaped && bay.pid > 0 && interrupts_ == 0) ::kill(bay.pid, SIGINT);
    for (int* fd : {&bay.eventFd, &bay.errFd}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
}

// The bay's board loop: stdin and stdout /dev/null, stderr and the event stream (fd 3) on pipes
// to us, in a process group of its own so that a terminal's Ctrl-C reaches only the supervisor.
bool GangSupervisor::startBay(Bay& bay, const std::vector<std::string>& args) {
  // Close-on-exec makes every original pipe end vanish when a bay execs; only the copies made with
  // dup2 below stay open. Later bays thus do not hold on to the pipes of earlier ones.
  int events[2], errors[2];
  if (::pipe2(events, O_CLOEXEC) != 0) return false;
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(events[0]);
    ::close(events[1]);
    return false;
  }
  std::vector<char*> argv{const_cast<char*>("vardo-cli")};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Our environment with the entries set on top, made before the fork (the child only execs).
  std::vector<std::string> environment = environment_;
  // An inherited entry is dropped when environment_ sets the same name. The '=' is part of the
  // comparison, so an own PATH=... does not displace an inherited PATHEXT=...
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& own : environment_) replaced = replaced || own.rfind(name + "=", 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  // The pointers are taken only after the last entry was added, as a growing vector would move the
  // strings and leave them dangling.
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* program = program_.c_str();
  // Read before the fork so that the child can compare: if the supervisor died before prctl took
  // effect, getppid() gives another process and the child exits instead of running on alone.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // A supervisor that dies (kill -9) stops its bays as Ctrl-C does: after the board in hand.
    if (::prctl(PR_SET_PDEATHSIG, SIGINT) != 0 || ::getppid() != parent) ::_exit(127);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // The signal mask and ignored signals survive exec. Without these resets a bay could start
    // deaf to the SIGINT it is stopped with.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // dup2 clears close-on-exec on the copy, but it is skipped when the event pipe already is
    // descriptor 3; the fcntl call covers that case. Any failure ends the child with 127, as a
    // failed exec does.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
        ::dup2(errors[1], STDERR_FILENO) < 0 || (events[1] != 3 && ::dup2(events[1], 3) < 0) ||
        ::fcntl(3, F_SETFD, 0) < 0) {
      ::_exit(127);
    }
    ::execve(program, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(events[1]);
  ::close(errors[1]);
  if (pid < 0) {
    ::close(events[0]);
    ::close(errors[0]);
    return false;
  }
  ::setpgid(pid, pid);
  // Parent and child both set the process group, so it exists whichever of them runs first.
  bay.pid = pid;
  bay.eventFd = events[0];
  bay.errFd = errors[0];
  return true;
}

// The 3 given to --events is the descriptor startBay puts the event pipe on; the two must change
// together. A bay that fails to start does not hold up the others.
void GangSupervisor::start(const std::vector<std::string>& commonArgs) {
  for (Bay& bay : bays_) {
    std::vector<std::string> args = commonArgs;
    args.insert(args.end(), {"--port", bay.port, "--events", "3"});
    if (bay.station) args.insert(args.end(), {"--station", std::to_string(*bay.station)});
    if (!startBay(bay, args)) {
      // Marked as already reaped, the bay is skipped by reap() and interrupt(). Exit code 127 is
      // also what a child gives when its exec fails.
      bay.reaped = true;
      bay.exitCode = 127;
      bay.messages.push_back(std::string("vardo-cli: ") + std::strerror(errno));
    }
    if (listener_) listener_->bayStarted(bay);
  }
}

// Turns one event into the bay's displayed state. An unknown kind changes nothing, so a bay may
// send events this code does not handle.
void GangSupervisor::applyEvent(Bay& bay, const Json& e) {
  const std::string kind = e.value("event", "");
  if (kind == "ready") {
    bay.device = e.value("device", "");
    bay.activity = BayActivity::FirstBoard;
  } else if (kind == "board") {
    bay.board = e.value("board", int64_t(0));
    bay.inHand = true;
    bay.serial.clear();
    bay.step.clear();
    bay.previousStep.clear();
    // -1 stands for no percentage, here and for steps that carry none.
    bay.percent = -1;
  } else if (kind == "serial") {
    bay.serial = e.value("serial", "");
  } else if (kind == "step") {
    // Saved before the step is overwritten. Two events in a row for the same step leave both
    // fields equal, so previousStep is the step of the last event, not the last different step.
    bay.previousStep = bay.step;
    bay.step = e.value("step", "");
    bay.percent = e.contains("percent") && e["percent"].is_number() ? e["percent"].get<int>() : -1;
  } else if (kind == "result") {
    BayResult r;
    // Everything but "pass" counts as failed, a missing result included.
    r.passed = e.value("result", "") == "pass";
    (r.passed ? bay.passed : bay.failed) += 1;
    bay.inHand = false;
    r.board = e.value("board", int64_t(0));
    r.serial = e.contains("serial") && e["serial"].is_string() ? e["serial"].get<std::string>() : std::string();
    r.timeMs = e.value("time_ms", int64_t(0));
    r.info = e.contains("info") && e["info"].is_string() ? e["info"].get<std::string>() : std::string();
    bay.last = r;
    bay.activity = BayActivity::Starting;
  } else if (kind == "waiting") {
    // The order decides when several marks are set: already_programmed wins over still, and still
    // over the reason in "for".
    if (e.value("already_programmed", false)) {
      bay.activity = BayActivity::AlreadyProgrammed;
      bay.activitySerial = e.value("serial", "");
    } else if (e.value("still", false)) {
      bay.activity = BayActivity::StillOn;
    } else if (e.value("for", "") == "removal") {
      bay.activity = BayActivity::Removal;
    } else {
      bay.activity = BayActivity::NextBoard;
    }
  } else if (kind == "store_lost") {
    bay.activity = BayActivity::StoreLost;
    bay.storeReason = e.value("reason", "");
  } else if (kind == "store_back") {
    bay.activity = BayActivity::StoreBack;
  } else if (kind == "programmer_lost") {
    bay.activity = BayActivity::ProgrammerLost;
  } else if (kind == "programmer_back") {
    bay.activity = BayActivity::ProgrammerBack;
  } else if (kind == "summary") {
    bay.summary = true;
    // The loop's own totals replace those counted here from results; a total missing from the
    // summary leaves the count as it is.
    bay.passed = e.value("passed", bay.passed);
    bay.failed = e.value("failed", bay.failed);
    bay.inHand = false;
    bay.activity = BayActivity::LoopEnded;
  }
}

// Does a single read per call, which cannot block after poll reported the pipe. A line may arrive
// in pieces: the start waits in the buffer until a later read brings its '\n', and one read may
// also complete several lines.
void GangSupervisor::readFrom(Bay& bay, int& fd, std::string& buffer, bool events) {
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    ::close(fd);
    // fd refers to the bay's own member, so pump and the destructor see that the pipe is gone and
    // do not use or close it again.
    fd = -1;
    if (!buffer.empty()) buffer += '\n';  // a last line without its end still counts
  } else {
    buffer.append(chunk, size_t(n));
  }
  static const std::string prefix = "vardo-cli: ";
  for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
    std::string line = buffer.substr(0, end);
    buffer.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!events) {
      // Other stderr output, such as that of libraries, is dropped; only lines with the program's
      // prefix become messages.
      if (line.rfind(prefix, 0) != 0) continue;
      bay.messages.push_back(line);
      if (listener_) listener_->bayMessage(bay, line);
      continue;
    }
    const Json e = Json::parse(line, nullptr, false);
    if (!e.is_object()) continue;
    // The bay is updated before the listener hears of the event, so the listener finds the new
    // state in it.
    applyEvent(bay, e);
    if (listener_) listener_->bayEvent(bay, e);
  }
}

// WNOHANG keeps this from blocking on a living bay. Once waitpid has collected the process its
// number may be given to another one, so reaped must be checked before any kill.
void GangSupervisor::reap(Bay& bay) {
  int status = 0;
  if (bay.reaped || bay.pid <= 0 || ::waitpid(bay.pid, &status, WNOHANG) != bay.pid) return;
  bay.reaped = true;
  if (WIFEXITED(status)) {
    bay.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    bay.signal = WTERMSIG(status);
  }
}

// One round: wait, read what arrived, send a due second interrupt, then collect ended bays. wakeFd
// only cuts the wait short and is not read here. afterWait runs twice, right after the wait and
// again once the output has been handled.
void GangSupervisor::pump(int timeoutMs, int wakeFd, void (*afterWait)(void*), void* context) {
  std::vector<pollfd> fds;
  // Runs parallel to fds: the same index gives the bay and whether the pipe is its event stream.
  std::vector<std::pair<Bay*, bool>> owners;
  if (wakeFd >= 0) {
    fds.push_back({wakeFd, POLLIN, 0});
    owners.emplace_back(nullptr, false);
  }
  const size_t first = fds.size();
  for (Bay& bay : bays_) {
    if (bay.eventFd >= 0) {
      fds.push_back({bay.eventFd, POLLIN, 0});
      owners.emplace_back(&bay, true);
    }
    if (bay.errFd >= 0) {
      fds.push_back({bay.errFd, POLLIN, 0});
      owners.emplace_back(&bay, false);
    }
  }
  // The end of a process does not wake poll once its pipes are closed. With no pipe left, a wait
  // of 1000 ms is therefore cut to 20 ms, so that reap soon gets its turn.
  const int wait = fds.size() > first || timeoutMs == 0 ? timeoutMs : std::min(timeoutMs, kReapEveryMs);
  ::poll(fds.data(), fds.size(), wait);
  if (afterWait) afterWait(context);
  for (size_t i = first; i < fds.size(); ++i) {
    // A hang-up sets revents too; the read then finds the end of the pipe and closes it.
    if (!fds[i].revents) continue;
    Bay& bay = *owners[i].first;
    if (owners[i].second) {
      readFrom(bay, bay.eventFd, bay.eventBuffer, true);
    } else {
      readFrom(bay, bay.errFd, bay.errBuffer, false);
    }
  }
  if (afterWait) afterWait(context);
  if (secondDueMs_ >= 0 && clock().nowMs() >= secondDueMs_) {
    secondDueMs_ = -1;
    // Another interrupt() may have come during the delay; then two have been sent already and no
    // third follows.
    if (interrupts_ < 2) interrupt();
  }
  for (Bay& bay : bays_) {
    reap(bay);
    if (!bay.running() && !bay.announced) {
      // Keeps bayEnded to one call per bay, including a bay that never started.
      bay.announced = true;
      if (listener_) listener_->bayEnded(bay);
    }
  }
}

bool GangSupervisor::running() const {
  for (const Bay& bay : bays_) {
    if (bay.running()) return true;
  }
  return false;
}

std::vector<int> GangSupervisor::openPipes() const {
  std::vector<int> fds;
  for (const Bay& bay : bays_) {
    for (const int fd : {bay.eventFd, bay.errFd}) {
      if (fd >= 0) fds.push_back(fd);
    }
  }
  return fds;
}

// The count goes up even when no bay is left to signal; cancelNow and the destructor go by it.
void GangSupervisor::interrupt() {
  ++interrupts_;
  for (const Bay& bay : bays_) {
    if (!bay.reaped && bay.pid > 0) ::kill(bay.pid, SIGINT);
  }
}

// Brings the number of interrupts to two. From none, one goes out now and pump sends the other:
// called at 1000 ms, it is due at 1300 ms and leaves in the first round after that, so pump must
// keep being called. After one interrupt, the second goes at once, and a pending one is cancelled
// first.
void GangSupervisor::cancelNow() {
  if (interrupts_ >= 2) return;
  if (interrupts_ == 0) {
    interrupt();
    secondDueMs_ = clock().nowMs() + kSecondInterruptMs;
  } else {
    secondDueMs_ = -1;
    interrupt();
  }
}

}  // namespace vardo::production
