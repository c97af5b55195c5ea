// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vardo {
namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that `target` names: a symbolic link is followed (once, when it dangles) so that the
// link itself is kept.
std::string resolvedTarget(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  if (char* real = ::realpath(target.c_str(), nullptr)) {
    std::string resolved(real);
    std::free(real);
    return resolved;
  }
  char link[PATH_MAX];
  const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
  if (n <= 0) return target;
  const std::string to(link, static_cast<std::size_t>(n));
  return to.front() == '/' ? to : folderOf(target) + to;
}

// A name no other writer uses at the same moment, hidden, in the target's folder.
std::string tempNameFor(const std::string& target, unsigned attempt) {
  const std::string folder = folderOf(target);
  std::string base = target.substr(folder.size()).substr(0, 200);
  return folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

void syncFolder(const std::string& folder) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace

FileReplacement::FileReplacement(const std::string& target) : target_(resolvedTarget(target)) {
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    error_ = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return;
  }
  static unsigned counter = 0;
  for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
    temp_ = tempNameFor(target_, counter++);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = errno;
    temp_.clear();
    return;
  }
  if (exists) {
    // Owner first: a change of owner clears the set-id bits that the mode then restores.
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Only the superuser may give a file away; the writer's own file is as good.
    }
    ::fchmod(fd_, old.st_mode & 07777);
  }
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void FileReplacement::fail() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

bool FileReplacement::write(const std::string& bytes) {
  if (fd_ < 0 || error_ != 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool FileReplacement::commit() {
  if (fd_ < 0 || error_ != 0) return false;
  if (::fsync(fd_) != 0) fail();
  if (::close(fd_) != 0) fail();
  fd_ = -1;
  if (error_ == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) fail();
  if (error_ != 0) return false;
  committed_ = true;
  syncFolder(folderOf(target_));
  return true;
}

bool replaceFileContents(const std::string& path, const std::string& bytes, int* error) {
  FileReplacement file(path);
  const bool ok = file.write(bytes) && file.commit();
  if (error) *error = ok ? 0 : (file.error() != 0 ? file.error() : EIO);
  return ok;
}

}  // namespace vardo
