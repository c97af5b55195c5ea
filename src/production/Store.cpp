// SPDX-License-Identifier: GPL-3.0-or-later
// The program folder as the store (the default): the serial counter in the settings file under
// its lock, the entries appended whole to the record file. And what both stores share.
#include "production/Store.h"

#include "production/Record.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "settings/SerialNumbers.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vardo::production {

std::unique_ptr<Store> makePgStore(const std::string& conninfo, const std::string& pool, const std::string& recordPath);

namespace {

using CoVarStd::say;

// Free room a record's disk must have before a board begins: its two lines with a margin.
constexpr uint64_t kRecordRoom = 16 * 1024;

class FolderStore final : public Store {
 public:
  explicit FolderStore(std::string recordPath) : record_(std::move(recordPath)) {}

  std::string name() const override {
    return say("program folder ", "Programmordner ") + programFolder();
  }

  std::string check() override {
    std::string error;
    if (!record_.empty() && !recordUsable(record_, error)) return error;
    return {};
  }

  std::string begin(const BoardStart& start, std::optional<int32_t>& number, bool& unreachable) override {
    unreachable = false;
    number.reset();
    if (std::string refusal = roomForBoard(); !refusal.empty()) return refusal;
    if (start.serialArea) {
      if (std::string refusal = CoTypVar::reserveSerialNumber(); !refusal.empty()) return refusal;
      number = CoTypVar::reservedSerialNumber();
    }
    std::string error;
    if (!record_.empty() && !appendRecord(record_, startedEntry(start, number), error)) {
      // The board is refused before the chip is touched: its number goes back.
      if (number) CoTypVar::returnSerialNumber();
      number.reset();
      return error;
    }
    return {};
  }

  std::string finish(const BoardEnd& end) override {
    std::string error;
    if (!record_.empty() && !appendRecord(record_, end.entry, error)) return error;
    return {};
  }

  void giveBack(int32_t) override { CoTypVar::returnSerialNumber(); }

  PoolStatus pool() override { return PoolStatus{kDefaultPool, CoTypVar::serialCounterInFile()}; }

  std::string setNext(int32_t number, bool) override {
    CoTypVar::setSerialNumberByHand(number);
    return {};
  }

  // The started line may still fit in the last block of the file while the result line would
  // not: a board begins only when its disk has room for both lines and then some.
  std::string roomForBoard() const {
    if (record_.empty()) return {};
    const size_t slash = record_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : record_.substr(0, slash);
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return {};  // the append itself will tell
    const uint64_t room = uint64_t(fs.f_bavail) * fs.f_frsize;
    if (room >= kRecordRoom) return {};
    return say("the record " + record_ + " has no room for the lines of another board (" + std::to_string(room) +
                   " bytes free on its disk)",
               "das Protokoll " + record_ + " hat keinen Platz fuer die Zeilen einer weiteren Platine (" +
                   std::to_string(room) + " Bytes frei auf seinem Datentraeger)");
  }

  std::string readEntries(const std::optional<std::string>& since, RecordReader& reader) override {
    std::string error;
    if (record_.empty()) return say("no record file was named", "keine Protokolldatei angegeben");
    return readRecordFile(record_, reader, error, since) ? std::string() : error;
  }

 private:
  std::string record_;
};

}  // namespace

std::unique_ptr<Store> openStore(const std::string& conninfo, const std::string& pool, const std::string& recordPath) {
  if (conninfo.empty()) return std::make_unique<FolderStore>(recordPath);
  return makePgStore(conninfo, pool.empty() ? kDefaultPool : pool, recordPath);
}

std::string storeFromEnvironment(const std::optional<std::string>& option) {
  if (option) return *option;
  const char* env = std::getenv("VARDO_STORE");
  return env ? env : "";
}

std::string newBoardId() {
  unsigned char bytes[16] = {};
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  bool whole = false;
  if (fd >= 0) {
    whole = ::read(fd, bytes, sizeof bytes) == ssize_t(sizeof bytes);
    ::close(fd);
  }
  if (!whole) {
    // No random source: the time, the process and a counter still make the id unique here.
    static unsigned counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t parts[2] = {uint64_t(now.tv_sec) << 20 ^ uint64_t(now.tv_nsec),
                               uint64_t(::getpid()) << 32 | ++counter};
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(parts[i / 8] >> (8 * (i % 8)));
  }
  static const char* const kHex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

std::string utcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string serialText(int32_t station, int32_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d%06d", int(station), int(number));
  return text;
}

}  // namespace vardo::production
