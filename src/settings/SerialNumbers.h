// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Serial numbers that stay unique when several processes share the program folder (the program
// and vardo-cli, or two vardo-cli runs): the counter in the settings file is the one that counts.
// Before a chip is changed its number is reserved under an exclusive lock on the settings file:
// the counter is read again, checked, advanced and flushed to the disk before the lock is
// released. A number that cannot be reserved so refuses the run: a chip never gets a number that
// another chip may get too.
#include <cstdint>
#include <optional>
#include <string>

namespace vardo::CoTypVar {

// The serial text is the programmer number in two digits and the serial number in six: beyond
// these, its eight characters would repeat another station's numbers.
inline constexpr int32_t MAXBLSERNR = 999999;
inline constexpr int32_t MAXBLPGNR = 99;

// An exclusive lock on the settings file for the lifetime of the object. Waits up to 10 s for
// another process to release it; holds nothing when there is no settings file to lock or the
// lock cannot be had.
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

// Reserves the serial number for the chip about to be programmed: BLSERNR := the settings file's
// counter (or the number set by hand), and the file's counter, advanced past it, is on the disk.
// Empty on success, else the message why no number could be reserved (a folder that takes no
// file, a full disk, the lock refused, a counter line that cannot be read, a programmer number
// or serial number out of range); nothing was reserved then. A reservation still outstanding is
// kept: the same number again.
std::string reserveSerialNumber();
// A number reserved elsewhere (the line's database) for the chip about to be programmed:
// BLSERNR := `number`, outstanding as if reserveSerialNumber had taken it. It never goes back
// to the settings file.
void takeSerialNumber(int32_t number);
// The number reserved and neither used nor given back yet.
std::optional<int32_t> reservedSerialNumber();
// The reserved number is in a chip now: BLSERNR := the one after it; the reservation ends.
void serialNumberUsed();
// The chip was not programmed after all: the number reserved goes back to the file, unless
// another process has taken a later one meanwhile. Nothing when no number is outstanding.
void returnSerialNumber();

// The user set the next serial number (the serial-number dialog, --serial): BLSERNR := `number`,
// taken by the next reservation whatever the file's counter says (also when that cannot be read).
// A number the history journal already names is warned about through the Ui port.
void setSerialNumberByHand(int32_t number);
// The counter as the settings file holds it now; nullopt when its line cannot be read.
std::optional<int32_t> serialCounterInFile();
// The number of the first line of the history journal that names serial number `number`; 0 when
// none does.
int historyLineOfSerialNumber(int32_t number);

// BLSERNR follows the file's counter unless it was set by hand in this run (SAVEDEFAULTDATA does
// this under the lock, so that saving never moves the counter back past numbers others took).
void followFileSerialNumber();
// The settings file was just read or written: BLSERNR is what it holds.
void serialNumberSaved();
void resetSerialNumbers();

}  // namespace vardo::CoTypVar
