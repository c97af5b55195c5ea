// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the files of the program folder: whole-file replacement and appending, both reporting
// failure as false instead of throwing, so that no caller fails because a journal cannot be written.
#include <string>

namespace vardo::CoTypVar {

// Replaces the file with `bytes`: written beside it and renamed over it, so that a full disk
// leaves the old file intact. Never written in place: when no file can be created beside it, the
// old file stays (false). A read-only file, or a folder in its place, is left alone (false).
bool replaceFile(const std::string& path, const std::string& bytes);
// Appends `bytes` to the file, creating it when missing: all of them or none. The append holds
// an exclusive lock on the file (every vardo process appending to it takes the same lock, so
// lines of several processes never mix), and a short write (a full disk, a size limit) cuts the
// file back to its previous length, so that the next line does not continue a broken one. With
// `durable` the bytes are on the disk when it returns. `error` gets the errno of a failure.
bool appendToFile(const std::string& path, const std::string& bytes, bool durable = false,
                  int* error = nullptr);
// True for a regular file (or a link to one): only such files are read, so that a FIFO or device
// in a file's place never blocks the program.
bool isReadableFile(const std::string& path);
// True when a line could be appended: the file is writable, or it is missing and the folder
// takes new files.
bool canAppendToFile(const std::string& path);
// True when the file could be replaced: it is a writable file or missing, and its folder takes
// new files.
bool canReplaceFile(const std::string& path);

}  // namespace vardo::CoTypVar
