// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SerialNumbers.h"

#include "settings/CoTypVar.h"
#include "settings/DefaultData.h"
#include "settings/ProgramFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace vardo::CoTypVar {
namespace {

// BLSERNR as the settings file last held it for this process; another value means it was set by
// hand (the serial-number dialog, --serial).
std::optional<int32_t> inFile;
// The number takeSerialNumber handed out, until it is used or returned.
std::optional<int32_t> outstanding;

bool setByHand() { return !inFile || BLSERNR != *inFile; }

std::optional<int32_t> fileCounter() {
  int32_t value = 0;
  if (!readDefaultDataNumber(programFile(DEFAULTFILENAME), BLSERNR, value)) return std::nullopt;
  return value;
}

// Writes the settings with BLSERNR = `counter`, keeping BLSERNR as it is.
void writeCounter(int32_t counter) {
  const int32_t own = BLSERNR;
  BLSERNR = counter;
  if (writeDefaultDataFile()) inFile = counter;
  BLSERNR = own;
}

}  // namespace

SettingsFileLock::SettingsFileLock() {
  const std::string path = programFile(DEFAULTFILENAME);
  // The file is replaced by renaming a new one over it: a lock won on a file that was replaced
  // meanwhile locks nothing, so it is taken again on the file the name stands for now.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat locked {}, named {};
    int r;
    while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (r != 0 || ::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(fd);
      return;
    }
    if (::stat(path.c_str(), &named) == 0 && named.st_ino == locked.st_ino && named.st_dev == locked.st_dev) {
      fd_ = fd;
    } else {
      ::close(fd);
    }
  }
}

SettingsFileLock::~SettingsFileLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

void followFileSerialNumber() {
  if (setByHand()) return;
  if (const auto counter = fileCounter()) BLSERNR = *counter;
}

void serialNumberSaved() { inFile = BLSERNR; }

void takeSerialNumber() {
  outstanding.reset();
  const SettingsFileLock lock;
  if (!lock.held()) return;
  followFileSerialNumber();
  writeCounter(BLSERNR + 1);
  outstanding = BLSERNR;
}

void returnSerialNumber() {
  const std::optional<int32_t> number = outstanding;
  outstanding.reset();
  if (!number || BLSERNR != *number) return;
  const SettingsFileLock lock;
  if (lock.held() && fileCounter() == *number + 1) writeCounter(*number);
  // Not given back (another process took a later one): the next number follows the file.
  inFile = BLSERNR;
}

void resetSerialNumbers() {
  inFile.reset();
  outstanding.reset();
}

}  // namespace vardo::CoTypVar
