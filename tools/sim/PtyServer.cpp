// SPDX-License-Identifier: GPL-3.0-or-later
#include "PtyServer.h"

#include "Pacing.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vardo::sim {

namespace {
constexpr int kIdlePollMs = 20;  // the DMX line keeps moving while nobody talks
// A timed wait of a millisecond still wakes 35-40 us late (more now and then) even without timer
// slack. An answer's last byte is what the program waits for before its next request, so the wait
// for it ends this much early and the rest is spent watching the clock; the bytes before it only
// need to be there by then.
constexpr int64_t kLastByteLeadNs = 60 * pacing::kNsPerUs;
}

PtyServer::PtyServer(Simulator& sim, std::string linkPath) : sim_(sim), linkPath_(std::move(linkPath)) {
  startNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count();
}

PtyServer::~PtyServer() {
  if (linked_) ::unlink(linkPath_.c_str());
  if (clientWatch_ >= 0) ::close(clientWatch_);
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  if (log_) std::fclose(log_);
}

int64_t PtyServer::nowNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count() -
         startNs_;
}

bool PtyServer::open(std::string& error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const char* name = ::ptsname(master_);
  if (!name) {
    error = "cannot name the pseudo-terminal";
    return false;
  }
  slaveName_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY);
  if (slave_ < 0) {
    error = "cannot open " + slaveName_ + ": " + std::strerror(errno);
    return false;
  }
  // Raw from the start: an echoing slave would hand the answers back as commands.
  termios t{};
  ::tcgetattr(slave_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave_, TCSANOW, &t);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  watchClients();

  struct stat st {};
  if (::lstat(linkPath_.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = linkPath_ + " exists and is not a symlink";
      return false;
    }
    ::unlink(linkPath_.c_str());  // left behind by an earlier run
  }
  if (::symlink(slaveName_.c_str(), linkPath_.c_str()) != 0) {
    error = "cannot create " + linkPath_ + ": " + std::strerror(errno);
    return false;
  }
  linked_ = true;
  return true;
}

bool PtyServer::openLog(const std::string& path, std::string& error) {
  log_ = std::fopen(path.c_str(), "a");
  if (!log_) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void PtyServer::watchClients() {
  // Added after the simulator's own open of the slave: every event counted is a client's.
  clientWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (clientWatch_ >= 0 && ::inotify_add_watch(clientWatch_, slaveName_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    ::close(clientWatch_);
    clientWatch_ = -1;
  }
}

void PtyServer::noteClientOpensAndCloses() {
  alignas(inotify_event) char buf[4096];
  bool closed = false;
  for (;;) {
    const ssize_t n = ::read(clientWatch_, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->mask & IN_OPEN) ++clientsOpen_;
      if (e->mask & IN_CLOSE) {
        --clientsOpen_;
        closed = true;
      }
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  if (clientsOpen_ < 0) clientsOpen_ = 0;
  if (!closed || clientsOpen_ > 0) return;
  int exclusive = 0;
  if (::ioctl(slave_, TIOCGEXCL, &exclusive) == 0 && exclusive) {
    ::ioctl(slave_, TIOCNXCL);
    std::fprintf(stderr, "vardo-sim: the last client left the link exclusive; cleared\n");
  }
}

void PtyServer::log(const char* direction, const uint8_t* bytes, size_t n) {
  if (!log_ || n == 0) return;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(log_, "%s.%06ld %s", stamp, long(ts.tv_nsec / 1000), direction);
  for (size_t i = 0; i < n; ++i) std::fprintf(log_, " %02X", bytes[i]);
  std::fputc('\n', log_);
  std::fflush(log_);
}

void PtyServer::flushAnswers(int64_t now) {
  const auto ready = sim_.readAll(now);
  unsent_.insert(unsent_.end(), ready.begin(), ready.end());
  if (unsent_.empty()) return;
  const ssize_t n = ::write(master_, unsent_.data(), unsent_.size());
  if (n <= 0) return;  // the slave's queue is full: later
  log("SIM>PC", unsent_.data(), size_t(n));
  unsent_.erase(unsent_.begin(), unsent_.begin() + n);
}

void PtyServer::readRequests() {
  uint8_t buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    const int64_t now = nowNs();  // before the log line: the request's wire time starts here
    log("PC>SIM", buf, size_t(n));
    sim_.write(buf, size_t(n), now);
  }
}

void PtyServer::serve(volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& report) {
  // The kernel may let a timed wait run up to 50 us over (the default timer slack) to batch
  // wake-ups; every paced answer's last byte would pay it on each request/answer round trip.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  while (!stop) {
    if (report) {
      report = 0;
      std::fprintf(stderr, "%s\n", statsText().c_str());
    }
    if (swap_ && *swap_) {
      *swap_ = 0;
      const int boards = sim_.swapTarget();
      std::fprintf(stderr, "vardo-sim: %s (boards so far: %d)\n",
                   sim_.target().attached() ? "next board on the cable" : "board taken off the cable", boards);
    }
    int64_t now = nowNs();
    sim_.advanceTo(now);
    flushAnswers(now);
    // Wait with nanosecond precision: a paced answer that goes out up to a millisecond late
    // would add a millisecond to every request/answer round trip of a programming run.
    int64_t waitNs = int64_t(kIdlePollMs) * pacing::kNsPerMs;
    const int64_t next = sim_.nextReadyNs();
    if (!unsent_.empty()) {
      waitNs = pacing::kNsPerMs;
    } else if (next != Simulator::kNever) {
      const int64_t lead = sim_.available(Simulator::kNever) == 1 ? kLastByteLeadNs : 0;
      if (next - now <= lead) {
        while (nowNs() < next) {
        }
        continue;
      }
      waitNs = std::min<int64_t>(next - lead - now, waitNs);
    }
    const timespec timeout{time_t(waitNs / 1000000000), long(waitNs % 1000000000)};
    pollfd p[2] = {{master_, POLLIN, 0}, {clientWatch_, POLLIN, 0}};
    const int r = ::ppoll(p, clientWatch_ >= 0 ? 2 : 1, &timeout, nullptr);
    if (r > 0 && (p[0].revents & POLLIN)) readRequests();
    if (r > 0 && clientWatch_ >= 0 && (p[1].revents & POLLIN)) noteClientOpensAndCloses();
  }
}

std::string PtyServer::statsText() const {
  const auto& s = sim_.stats();
  char line[320];
  if (!sim_.options().pace) {
    std::snprintf(line, sizeof line, "vardo-sim: %lld bytes in, %lld bytes out", (long long)s.bytesIn,
                  (long long)s.bytesOut);
    return line;
  }
  const double in = double(s.wireInNs()) / 1e6, out = double(s.wireOutNs()) / 1e6,
               busy = double(s.busyNs) / 1e6;
  std::snprintf(line, sizeof line,
                "vardo-sim: wire in %lld bytes %.1f ms, wire out %lld bytes %.1f ms, device busy %.1f ms, "
                "link minimum %.1f ms",
                (long long)s.bytesIn, in, (long long)s.bytesOut, out, busy, in + out + busy);
  // The DMX side: how long the tunnel bytes took on the line (fixture programming benches).
  const int64_t tunnelBytes = sim_.dmx().tunnelBytesSent();
  char tunnel[96];
  std::snprintf(tunnel, sizeof tunnel, ", DMX tunnel %lld bytes %.1f ms", (long long)tunnelBytes,
                double(tunnelBytes * pacing::kTunnelByteNs) / 1e6);
  return std::string(line) + tunnel;
}

}  // namespace vardo::sim
