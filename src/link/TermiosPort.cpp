// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/TermiosPort.h"

#include "link/PortMap.h"
#include "link/PortSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace vardo {

namespace {
// How long a send may wait for room in the output queue before the rest is dropped.
constexpr int kSendWaitMs = 500;

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool speedFor(int baud, speed_t& speed) {
  static const struct {
    int baud;
    speed_t speed;
  } kRates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
                {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
                {230400, B230400}, {460800, B460800}, {500000, B500000}, {921600, B921600},
                {1000000, B1000000}};
  for (const auto& r : kRates)
    if (r.baud == baud) {
      speed = r.speed;
      return true;
    }
  return false;
}

// Waits for `events` on fd up to timeoutMs (restarted after signals); the revents, 0 on time-out.
short waitFor(int fd, short events, int timeoutMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    pollfd p{fd, events, 0};
    const int remaining = static_cast<int>(std::max<int64_t>(deadline - nowMs(), 0));
    const int r = ::poll(&p, 1, remaining);
    if (r > 0) return p.revents;
    if (r == 0 || errno != EINTR) return r == 0 ? 0 : POLLERR;
  }
}
}  // namespace

TermiosPort::~TermiosPort() { close(); }

void TermiosPort::close() {
  // A pseudo-terminal keeps the exclusive mode after the last close, which would lock out our
  // own next connect.
  if (fd_ >= 0) ioctl(fd_, TIOCNXCL);
  if (fd_ >= 0) noteExclusivePort(-1);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  keptPos_ = keptEnd_ = 0;
}

void TermiosPort::connect(const std::string& portName) {
  close();
  device_ = resolvePortName(portName);
  openError_ = ENOENT;
  if (device_.empty()) return;
  const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    openError_ = errno;
    return;
  }
  // Not a terminal, or another program holds it: the port stays closed.
  if (!isatty(fd)) {
    openError_ = ENOTTY;
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    openError_ = EBUSY;
  } else {
    openError_ = 0;
  }
  if (openError_ != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  noteExclusivePort(fd_);
  const int lines = TIOCM_RTS | TIOCM_DTR;
  ioctl(fd_, TIOCMBIS, &lines);  // pseudo-terminals have no modem lines
  tcflush(fd_, TCIFLUSH);  // output still queued belongs to the previous connection: let it leave
}

void TermiosPort::configure(int baud) {
  termios t{};
  speed_t speed{};
  if (fd_ < 0) return;
  if (!speedFor(baud, speed)) return close();
  if (tcgetattr(fd_, &t) != 0) {
    openError_ = ENOTTY;
    return close();
  }
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
  t.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0 ||
      tcsetattr(fd_, TCSANOW, &t) != 0)
    return close();
  const int lines = TIOCM_RTS | TIOCM_DTR;
  ioctl(fd_, TIOCMBIS, &lines);
}

void TermiosPort::send(const uint8_t* data, size_t n) {
  size_t done = 0;
  const int64_t deadline = nowMs() + kSendWaitMs;
  while (fd_ >= 0 && done < n) {
    const ssize_t w = ::write(fd_, data + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno != EAGAIN) {
      return close();  // the device is gone
    } else {
      const int64_t left = deadline - nowMs();
      const short ev = left > 0 ? waitFor(fd_, POLLOUT, static_cast<int>(left)) : 0;
      if (ev & (POLLERR | POLLHUP | POLLNVAL)) return close();
      if (!(ev & POLLOUT)) return;  // no room in time: the rest is dropped
    }
  }
}

int TermiosPort::receive(int timeoutMs) {
  if (keptPos_ < keptEnd_) return kept_[keptPos_++];
  const int64_t deadline = nowMs() + std::max(timeoutMs, 0);
  while (fd_ >= 0) {
    const int64_t left = std::max<int64_t>(deadline - nowMs(), 0);
    const short ev = waitFor(fd_, POLLIN, static_cast<int>(left));
    if (ev & POLLIN) {
      const ssize_t r = ::read(fd_, kept_.data(), kept_.size());
      if (r > 0) {
        keptPos_ = 1;
        keptEnd_ = static_cast<size_t>(r);
        return kept_[0];
      }
      if (r < 0 && errno != EAGAIN && errno != EINTR) break;  // EIO: the device vanished
    }
    if (ev & (POLLERR | POLLHUP | POLLNVAL)) break;
    if (ev == 0 || left == 0) return -1;
  }
  close();
  return -1;
}

void TermiosPort::purge() {
  keptPos_ = keptEnd_ = 0;
  if (fd_ < 0) return;
  // Bytes just written must leave first: a purge often follows a command at once.
  tcdrain(fd_);
  tcflush(fd_, TCIFLUSH);
}

}  // namespace vardo
