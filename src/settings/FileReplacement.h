// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a file so that it holds either all of the old bytes or all of the new ones: the bytes
// go to a temporary file in the target's folder, which is flushed to the disk and renamed over
// the target only when every byte was written. A full disk, a size limit or a crash in between
// leaves the old file as it was. Every writer of image files and of the program folder's files
// goes through it.
#include <string>

namespace vardo {

class FileReplacement {
 public:
  // Creates the temporary file beside `target` (beside the file a symbolic link points to, so
  // that the link stays a link). It gets the mode of the file it replaces, or that of a new file.
  explicit FileReplacement(const std::string& target);
  // Removes the temporary file unless commit() succeeded.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The temporary file to write to; -1 when it could not be created.
  int fd() const { return fd_; }
  // Writes all of `bytes`; false on the first failure.
  bool write(const std::string& bytes);
  // Flushes the temporary file to the disk, closes it and renames it over the target. False
  // (the target untouched, the temporary file removed) when any step failed.
  bool commit();
  // The errno of the first failure, 0 when none.
  int error() const { return error_; }

 private:
  void fail();
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};

// Replaces `path` with `bytes` through a FileReplacement; false when the old file had to stay
// (`error`, when given, gets the errno of the failure).
bool replaceFileContents(const std::string& path, const std::string& bytes, int* error = nullptr);

}  // namespace vardo
