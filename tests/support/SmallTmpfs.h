// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real file system that fills up: a tmpfs of a few pages mounted on a fresh folder for the
// lifetime of the object (needs root, or CAP_SYS_ADMIN, as in CI's container). Tests skip, with
// the reason, where it cannot be mounted.
#include <string>

namespace vardo::test {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::string& size = "64k");
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  // Why it is not mounted.
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Fills what is left with a file of that name, so that the next write that needs a new page
  // of the file system fails (a file's last page keeps its room).
  void fill(const std::string& name = ".filler") const;
  // Gives the room of the filler back.
  void unfill(const std::string& name = ".filler") const;

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace vardo::test
