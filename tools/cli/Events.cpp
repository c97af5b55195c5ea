// SPDX-License-Identifier: GPL-3.0-or-later
#include "Events.h"

#include "Options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vardo::cli {
namespace {

int eventFd = -1;
std::string lastStep;
// -2 differs from the -1 that stands for no percentage, so even a first step with an empty text
// and no percentage is written.
int lastPercent = -2;

}  // namespace

bool takeEventsOption(std::vector<std::string>& args, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (args[i] == "--events" && i + 1 < args.size()) {
      value = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (args[i].rfind("--events=", 0) == 0) {
      value = args[i].substr(9);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      continue;
    }
    const auto fd = parseNumber(value, 10, 0, 1 << 20);
    // F_GETFD only asks for the flags and fails for a number that is not an open descriptor.
    if (!fd || ::fcntl(*fd, F_GETFD) < 0) {
      error = "--events takes an open file descriptor";
      return false;
    }
    eventFd = *fd;
    // A gang that went away does not end the board in hand: vardo-cli ignores SIGPIPE, so the
    // writes fail with EPIPE and the stream is closed.
    ::fcntl(eventFd, F_SETFD, FD_CLOEXEC);
    // The erase moved the next argument to index i, so step back for ++i to land on it. At i = 0
    // the unsigned index wraps and ++i brings it back to 0. With several --events the last one
    // counts.
    --i;
  }
  return true;
}

bool eventsOn() { return eventFd >= 0; }

void emitEvent(const std::string& kind, Json fields) {
  if (eventFd < 0) return;
  Json e{{"event", kind}};
  for (auto& [key, value] : fields.items()) e[key] = std::move(value);
  // Invalid UTF-8 is replaced instead of making dump throw, and line breaks within texts come out
  // escaped, so an event stays on one line.
  const std::string line = e.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  size_t done = 0;
  while (done < line.size()) {
    // A pipe may take only part of the line; done counts what went out, and the loop sends the
    // rest.
    const ssize_t n = ::write(eventFd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(eventFd);
      eventFd = -1;
      return;
    }
    done += size_t(n);
  }
}

void emitStep(const std::string& step, int percent) {
  if (eventFd < 0 || (step == lastStep && percent == lastPercent)) return;
  lastStep = step;
  lastPercent = percent;
  emitEvent("step", Json{{"step", step}, {"percent", percent < 0 ? Json(nullptr) : Json(percent)}});
}

}  // namespace vardo::cli
