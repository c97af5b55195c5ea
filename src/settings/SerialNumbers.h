// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Serial numbers that stay unique when several processes share the program folder (the program
// and vardo-cli, or two vardo-cli runs): the counter in the settings file is the one that counts.
// A number is taken under an exclusive lock on the settings file: the counter is read again,
// used, advanced and written back before the lock is released.
#include <cstdint>

namespace vardo::CoTypVar {

// An exclusive lock on the settings file for the lifetime of the object (waits for it). Holds
// nothing when there is no settings file to lock: this process then counts alone.
class SettingsFileLock {
 public:
  SettingsFileLock();
  ~SettingsFileLock();
  SettingsFileLock(const SettingsFileLock&) = delete;
  SettingsFileLock& operator=(const SettingsFileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// BLSERNR := the number for the chip about to be programmed: the settings file's counter (or the
// number set by hand in this run), with the file's counter advanced past it.
void takeSerialNumber();
// The chip was not programmed after all: the number taken goes back to the file, unless another
// process has taken a later one meanwhile. Nothing when no number is outstanding.
void returnSerialNumber();

// For SAVEDEFAULTDATA, under the lock: BLSERNR follows the file's counter unless it was set by
// hand in this run, so that saving never moves the counter back past numbers others took.
void followFileSerialNumber();
// The settings file was just read or written: BLSERNR is what it holds.
void serialNumberSaved();
void resetSerialNumbers();

}  // namespace vardo::CoTypVar
