// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FileWrite.h"

#include "settings/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vardo::CoTypVar {
namespace {

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens for writing without ever blocking (a FIFO in the file's place would wait for a reader)
// and accepts regular files only.
int openRegular(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

bool isRegularOrMissing(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& bytes) {
  // Never written in place: a file cut short by a full disk would lose the settings.
  return canReplaceFile(path) && replaceFileContents(path, bytes);
}

bool appendToFile(const std::string& path, const std::string& bytes, bool durable, int* error) {
  const int fd = openRegular(path, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) {
    if (error) *error = errno != 0 ? errno : EINVAL;
    return false;
  }
  int failure = 0;
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  struct stat before {};
  if (r != 0 || ::fstat(fd, &before) != 0) failure = errno != 0 ? errno : EIO;
  if (failure == 0 && (!writeAll(fd, bytes) || (durable && ::fsync(fd) != 0))) {
    failure = errno != 0 ? errno : EIO;
    // Under the lock nobody else appended meanwhile: what is cut off is this call's part line.
    if (::ftruncate(fd, before.st_size) == 0 && durable) ::fsync(fd);
  }
  if (::close(fd) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
  if (error) *error = failure;
  return failure == 0;
}

bool isReadableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool canAppendToFile(const std::string& path) {
  // A folder or device in the file's place is never written, nor a file made read-only.
  if (!isRegularOrMissing(path)) return false;
  if (exists(path)) return ::access(path.c_str(), W_OK) == 0;
  return ::access(folderOf(path).c_str(), W_OK | X_OK) == 0;
}

bool canReplaceFile(const std::string& path) {
  // A folder or device in the file's place is never replaced, nor a file made read-only; the
  // new file is made beside the old one (beside a link's target), so that folder must take it.
  if (!canAppendToFile(path)) return false;
  std::string file = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    file = real;
    std::free(real);
  }
  return ::access(folderOf(file).c_str(), W_OK | X_OK) == 0;
}

}  // namespace vardo::CoTypVar
