// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/StoreSpool.h"

#include "settings/FileWrite.h"
#include "settings/ProgramFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vardo::production {
namespace {

// The file's lines under the same exclusive lock that appendToFile takes.
class LockedFile {
 public:
  explicit LockedFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) return;
    int r;
    while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  bool held() const { return fd_ >= 0; }

  std::vector<std::string> lines() const {
    std::string bytes;
    char buffer[8192];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
      at += n;
    }
    std::vector<std::string> out;
    for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
      end = bytes.find('\n', start);
      if (end == std::string::npos) break;  // a line still being written has no end yet
      out.push_back(bytes.substr(start, end - start));
    }
    return out;
  }

  // The file holds `lines` only, on the disk.
  bool rewrite(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\n";
    if (::ftruncate(fd_, 0) != 0) return false;
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return ::fsync(fd_) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::string spoolPath() { return programFile("StoreSpool.jsonl"); }

bool spoolResult(const Json& line, std::string& error) {
  int failure = 0;
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  if (CoTypVar::appendToFile(spoolPath(), text, true, &failure)) return true;
  error = spoolPath() + ": " + std::strerror(failure);
  return false;
}

bool deliverSpool(const std::string& store, const std::function<Delivery(const Json& line)>& deliver) {
  const std::string path = spoolPath();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) return true;  // the usual case, at every board
  std::vector<std::string> waiting;
  {
    const LockedFile file(path);
    if (!file.held()) return false;
    waiting = file.lines();
  }
  // Delivered without the lock, so that a bay that spools meanwhile is not held up by the
  // database; a line two processes both deliver goes in once, keyed by its board.
  std::set<std::string> delivered;
  bool all = true;
  for (const std::string& text : waiting) {
    const Json line = Json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object() || line.value("store", "") != store) continue;
    const Delivery d = deliver(line);
    if (d == Delivery::stopped) {
      all = false;
      break;
    }
    if (d == Delivery::delivered) delivered.insert(text);
  }
  if (delivered.empty()) return all;
  LockedFile file(path);
  if (!file.held()) return false;
  std::vector<std::string> rest;
  for (const std::string& text : file.lines()) {
    if (!delivered.count(text)) rest.push_back(text);
  }
  file.rewrite(rest);  // should it fail, the lines go again: delivering twice changes nothing
  return all;
}

}  // namespace vardo::production
