#include "settings/FileWrite.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vardo::CoTypVar {
namespace {

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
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

bool writeAndClose(int fd, const std::string& bytes) {
  const bool written = writeAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  return written && closed;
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

bool isSymlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& bytes) {
  if (!canReplaceFile(path)) return false;
  // A symbolic link stays a link: its target is overwritten in place.
  if (!isSymlink(path)) {
    const std::string temp = path + ".tmp";
    int fd = openRegular(temp, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd >= 0) {
      if (writeAndClose(fd, bytes) && ::rename(temp.c_str(), path.c_str()) == 0) return true;
      ::unlink(temp.c_str());
    }
  }
  // The folder may refuse new files while the file itself is writable.
  int fd = openRegular(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  return writeAndClose(fd, bytes);
}

bool appendToFile(const std::string& path, const std::string& bytes) {
  int fd = openRegular(path, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return false;
  return writeAndClose(fd, bytes);
}

bool isReadableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool canReplaceFile(const std::string& path) {
  // A folder or device in the file's place is never replaced, nor a file made read-only.
  if (!isRegularOrMissing(path)) return false;
  if (exists(path)) return ::access(path.c_str(), W_OK) == 0;
  return ::access(folderOf(path).c_str(), W_OK | X_OK) == 0;
}

}  // namespace vardo::CoTypVar
