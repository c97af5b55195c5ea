// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SmallTmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace vardo::test {

// Creates a fresh folder and tries to mount a size-limited tmpfs on it; a refused mount does not
// throw but leaves its reason in why_, so that a test can skip.
SmallTmpfs::SmallTmpfs(const std::string& size) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vardo-tmpfs-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real path only after this call.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  const std::string options = "size=" + size + ",mode=0777";
  if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = "a small tmpfs cannot be mounted here (" + std::string(std::strerror(errno)) +
           "; it needs root or CAP_SYS_ADMIN)";
  }
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH takes the mount off the folder even while a file in it is still open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  if (!mounted_) std::filesystem::remove_all(path_, ec);
  ::rmdir(path_.c_str());
}

void SmallTmpfs::fill(const std::string& name) const {
  const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string page(4096, '\0');
  // write returns -1 once no room is left, which ends the loop.
  while (::write(fd, page.data(), page.size()) > 0) {
  }
  // The last page may have been taken in part: one byte at a time takes the rest of it.
  while (::write(fd, "", 1) > 0) {
  }
  ::close(fd);
}

void SmallTmpfs::unfill(const std::string& name) const { ::unlink(file(name).c_str()); }

}  // namespace vardo::test
