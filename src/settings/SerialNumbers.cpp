// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SerialNumbers.h"

#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/DefaultData.h"
#include "settings/FileReplacement.h"
#include "settings/FileWrite.h"
#include "settings/ProgramFolder.h"
#include "settings/TextLimit.h"
#include "ui/Ui.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vardo::CoTypVar {
namespace {

// The settings file's counter as this process last read, wrote or followed it; unknown until the
// file was read (BLSERNR is then this process's own number, taken as it stands).
std::optional<int32_t> inFile;
// Set by setSerialNumberByHand until the number is in the file (a reservation or a save took it).
// Only a person sets a number by hand: a counter that another process moved is followed, never
// taken for one, so that no stale number is handed out again or written back over the file's.
bool byHand = false;
// The number reserveSerialNumber handed out, until it is used or returned.
std::optional<int32_t> outstanding;
// The outstanding number came from elsewhere (takeSerialNumber): the file's counter is not its.
bool fromElsewhere = false;

bool setByHand() { return byHand || !inFile; }

std::string settingsPath() { return programFile(DEFAULTFILENAME); }

using CoVarStd::say;

std::string reasonText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return say("the disk is full", "der Datenträger ist voll");
    case EACCES:
    case EPERM:
    case EROFS: return say("the folder is not writable", "der Ordner ist nicht beschreibbar");
    case EFBIG: return say("the file size limit is reached", "die Dateigrößengrenze ist erreicht");
    default: return std::strerror(error);
  }
}

std::string notWritableText(const std::string& path, int error) {
  return say("The serial number cannot be reserved: " + path + " cannot be written (" + reasonText(error) +
                 "). Nothing is programmed.",
             "Die Seriennummer kann nicht reserviert werden: " + path + " kann nicht geschrieben werden (" +
                 reasonText(error) + "). Es wird nichts programmiert.");
}

std::string notLockedText(const std::string& path) {
  return say("The serial number cannot be reserved: " + path +
                 " cannot be locked (another program holds it, or the file system refuses locks). Nothing is "
                 "programmed.",
             "Die Seriennummer kann nicht reserviert werden: " + path +
                 " kann nicht gesperrt werden (ein anderes Programm hält sie, oder das Dateisystem verweigert "
                 "Sperren). Es wird nichts programmiert.");
}

std::string unreadableCounterText(const std::string& path) {
  const int number = defaultDataLineNumber(BLSERNR);
  const std::optional<std::string> line = readDefaultDataLine(path, number);
  std::string what;
  if (!line) {
    what = say("is missing (the file ends before it)", "fehlt (die Datei endet davor)");
  } else if (line->empty()) {
    what = say("is empty", "ist leer");
  } else {
    what = say("reads \"", "lautet \"") + limitText(*line, 40) + "\"";
  }
  const std::string at = std::to_string(number);
  return say("The serial-number counter cannot be read: line " + at + " of " + path + " " + what +
                 ". Numbering does not start again from a default: set the next serial number by hand "
                 "(serial-number dialog; vardo-cli: --serial).",
             "Der Seriennummernzähler kann nicht gelesen werden: Zeile " + at + " von " + path + " " + what +
                 ". Die Nummerierung beginnt nicht neu mit einem Vorgabewert: die nächste Seriennummer von "
                 "Hand einstellen (Dialog Seriennummer einstellen; vardo-cli: --serial).");
}

std::string stationOutOfRangeText(int32_t station) {
  const std::string n = std::to_string(station), max = std::to_string(MAXBLPGNR);
  return say("Programmer number " + n + " is outside 1 .. " + max +
                 ": its eight-character serial texts would repeat another station's. Set the programmer "
                 "number in the serial-number dialog (vardo-cli: --station).",
             "Programmer-Nr. " + n + " liegt nicht in 1 .. " + max +
                 ": ihre achtstelligen Seriennummern würden die einer anderen Station wiederholen. Die "
                 "Programmer-Nr. im Dialog Seriennummer einstellen (vardo-cli: --station) setzen.");
}

std::string serialOutOfRangeText(int32_t serial) {
  const std::string n = std::to_string(serial), max = std::to_string(MAXBLSERNR);
  return say("Serial number " + n + " is outside 0 .. " + max +
                 ": its eight-character serial text would repeat another station's numbers. Set a new "
                 "programmer number or serial number (serial-number dialog; vardo-cli: --station, --serial).",
             "Seriennummer " + n + " liegt nicht in 0 .. " + max +
                 ": ihre achtstellige Seriennummer würde die Nummern einer anderen Station wiederholen. Eine "
                 "neue Programmer-Nr. oder Seriennummer einstellen (Dialog Seriennummer einstellen; vardo-cli: "
                 "--station, --serial).");
}

// The file with its counter line set to `counter`, every other line as the file holds it; a
// file cut short before the counter (it is being repaired by a number set by hand) is written
// whole from the current settings. Flushed to the disk. 0 or the errno.
int writeCounter(int32_t counter) {
  const std::string path = settingsPath();
  if (!canReplaceFile(path)) return EACCES;
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int wanted = defaultDataLineNumber(BLSERNR);
  std::size_t start = 0;
  for (int line = 1; line < wanted && start != std::string::npos; ++line) {
    start = bytes.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= bytes.size()) {
    const int32_t own = BLSERNR;
    BLSERNR = counter;
    bytes = defaultDataBytes();
    BLSERNR = own;
  } else {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    bytes.replace(start, end - start, std::to_string(counter));
  }
  int error = 0;
  return replaceFileContents(path, bytes, &error) ? 0 : error;
}

}  // namespace

SettingsFileLock::SettingsFileLock() {
  const std::string path = settingsPath();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The file is replaced by renaming a new one over it: a lock won on a file that was replaced
  // meanwhile locks nothing, so it is taken again on the file the name stands for now.
  while (fd_ < 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat locked {}, named {};
    if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(fd);
      return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK || errno == EINTR;
      ::close(fd);
      // Another vardo process holds it for the few milliseconds of a file write; a lock that
      // stays taken (a hung process) or is refused altogether ends the wait.
      if (!busy || std::chrono::steady_clock::now() > giveUp) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (::stat(path.c_str(), &named) == 0 && named.st_ino == locked.st_ino && named.st_dev == locked.st_dev) {
      fd_ = fd;
    } else {
      ::close(fd);
      if (std::chrono::steady_clock::now() > giveUp) return;
    }
  }
}

SettingsFileLock::~SettingsFileLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

std::optional<int32_t> serialCounterInFile() {
  int32_t value = 0;
  if (!readDefaultDataNumber(settingsPath(), BLSERNR, value)) return std::nullopt;
  return value;
}

void followFileSerialNumber() {
  if (setByHand()) return;
  if (const auto counter = serialCounterInFile()) BLSERNR = *inFile = *counter;
}

void serialNumberSaved() {
  inFile = BLSERNR;
  byHand = false;
}

std::string reserveSerialNumber() {
  if (outstanding) return {};
  fromElsewhere = false;
  if (BLPGNR < 1 || BLPGNR > MAXBLPGNR) return stationOutOfRangeText(BLPGNR);
  const std::string path = settingsPath();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    // No settings file yet (its folder was empty at start, or it was removed): it is made now,
    // with this process's settings, so that there is a counter to lock and advance.
    int error = 0;
    if (!canReplaceFile(path)) return notWritableText(path, EACCES);
    if (!replaceFileContents(path, defaultDataBytes(), &error)) return notWritableText(path, error);
  }
  const SettingsFileLock lock;
  if (!lock.held()) return notLockedText(path);
  if (!setByHand()) {
    const std::optional<int32_t> counter = serialCounterInFile();
    if (!counter) return unreadableCounterText(path);
    BLSERNR = *counter;
  }
  if (BLSERNR < 0 || BLSERNR > MAXBLSERNR) return serialOutOfRangeText(BLSERNR);
  if (const int error = writeCounter(BLSERNR + 1)) return notWritableText(path, error);
  outstanding = BLSERNR;
  inFile = BLSERNR + 1;
  byHand = false;
  return {};
}

void takeSerialNumber(int32_t number) {
  outstanding = number;
  fromElsewhere = true;
  BLSERNR = number;
}

std::optional<int32_t> reservedSerialNumber() { return outstanding; }

void serialNumberUsed() {
  fromElsewhere = false;
  if (!outstanding) return;
  BLSERNR = *outstanding + 1;
  outstanding.reset();
}

void returnSerialNumber() {
  const std::optional<int32_t> number = outstanding;
  outstanding.reset();
  if (std::exchange(fromElsewhere, false)) return;
  if (!number || BLSERNR != *number) return;
  const SettingsFileLock lock;
  if (lock.held() && serialCounterInFile() == *number + 1 && writeCounter(*number) == 0) {
    inFile = *number;
    return;
  }
  // Not given back (another process took a later one, or the file cannot take it): the number
  // stays used, and the next one follows the file.
  inFile = BLSERNR;
}

void setSerialNumberByHand(int32_t number) {
  BLSERNR = number;
  byHand = true;
  if (const int line = historyLineOfSerialNumber(number)) {
    const std::string path = programFile(HISTORYFILENAME), n = std::to_string(number), at = std::to_string(line);
    ui().messageBox(MsgKind::Warning,
                    say("Serial number " + n + " already appears in " + path + " (line " + at +
                            "): a chip may carry it already.",
                        "Die Seriennummer " + n + " steht schon in " + path + " (Zeile " + at +
                            "): ein Chip trägt sie womöglich schon."),
                    Buttons::Ok);
  }
}

int historyLineOfSerialNumber(int32_t number) {
  const std::string path = programFile(HISTORYFILENAME);
  if (!isReadableFile(path)) return 0;
  std::ifstream in(path, std::ios::binary);
  const std::string tail = "  SerNr : " + std::to_string(number);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return n;
  }
  return 0;
}

void resetSerialNumbers() {
  inFile.reset();
  byHand = false;
  outstanding.reset();
  fromElsewhere = false;
}

}  // namespace vardo::CoTypVar
