// SPDX-License-Identifier: GPL-3.0-or-later
// "PrzFileAssW.TXT": per image file the format, processor and fuses it was last programmed with,
// as 276-byte records (little-endian numbers, no header).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/CoTypVar.h"
#include "settings/FolderWarning.h"
#include "settings/ProgramFolder.h"
#include "settings/TextLimit.h"

namespace vardo::CoTypVar {
namespace {

constexpr std::size_t kFF = 252, kPT = 256, kPS = 260, kFL = 264, kFH = 268, kFE = 272;

void putInt(uint8_t* at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t getInt(const uint8_t* at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

// A record whose length byte is above 250 is damaged: it never names a file.
bool namesFile(const uint8_t* rec, const std::string& name) {
  const std::size_t len = rec[0];
  return len <= PROZFILEASSFNLEN && len == name.size() && std::memcmp(rec + 1, name.data(), len) == 0;
}

// Walks the whole records of the file from its start; stops when `visit` returns true. Returns the
// index of the record it stopped at, or the number of whole records (an incomplete tail is not a
// record; a read error ends the walk there).
template <typename Visit>
std::size_t scanRecords(int fd, Visit visit) {
  constexpr std::size_t kChunkRecords = 64;
  std::vector<uint8_t> chunk(kChunkRecords * PROZFILEASSSIZE);
  std::size_t index = 0;
  off_t at = 0;
  for (;;) {
    std::size_t have = 0;
    while (have < chunk.size()) {
      const ssize_t n = ::pread(fd, chunk.data() + have, chunk.size() - have, at + static_cast<off_t>(have));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    for (std::size_t r = 0; r + PROZFILEASSSIZE <= have; r += PROZFILEASSSIZE) {
      if (visit(chunk.data() + r)) return index;
      ++index;
    }
    if (have < chunk.size()) return index;
    at += static_cast<off_t>(have);
  }
}

// Opens the association file without blocking on a FIFO; -1 unless it is a regular file.
int openAssFile(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writeRecordAt(int fd, std::size_t index, const std::array<uint8_t, PROZFILEASSSIZE>& rec) {
  const off_t at = static_cast<off_t>(index * PROZFILEASSSIZE);
  std::size_t done = 0;
  while (done < rec.size()) {
    ssize_t n = ::pwrite(fd, rec.data() + done, rec.size() - done, at + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::array<uint8_t, PROZFILEASSSIZE> encodeProzFileAss(const TPROZFILEASS& rec) {
  std::array<uint8_t, PROZFILEASSSIZE> bytes{};
  const std::string fn = limitText(rec.FN, PROZFILEASSFNLEN);
  bytes[0] = static_cast<uint8_t>(fn.size());
  std::memcpy(bytes.data() + 1, fn.data(), fn.size());
  putInt(&bytes[kFF], rec.FF);
  putInt(&bytes[kPT], rec.PT);
  putInt(&bytes[kPS], rec.PS);
  putInt(&bytes[kFL], rec.FL);
  putInt(&bytes[kFH], rec.FH);
  putInt(&bytes[kFE], rec.FE);
  return bytes;
}

TPROZFILEASS decodeProzFileAss(const uint8_t* bytes) {
  TPROZFILEASS rec;
  const std::size_t len = std::min<std::size_t>(bytes[0], PROZFILEASSFNLEN);
  rec.FN.assign(reinterpret_cast<const char*>(bytes + 1), len);
  rec.FF = getInt(bytes + kFF);
  rec.PT = getInt(bytes + kPT);
  rec.PS = getInt(bytes + kPS);
  rec.FL = getInt(bytes + kFL);
  rec.FH = getInt(bytes + kFH);
  rec.FE = getInt(bytes + kFE);
  return rec;
}

void SETPROZFILEASS() {
  const int fd = openAssFile(programFile(PROZFILEASSNAME), O_RDWR | O_CREAT);
  if (fd < 0) {
    warnFolderNotWritable();
    return;
  }
  const std::size_t pos = scanRecords(fd, [](const uint8_t* rec) { return namesFile(rec, AKTFILENAME); });
  TPROZFILEASS rec;
  rec.FN = AKTFILENAME;
  rec.FF = FILEFORMAT;
  rec.PT = PROZTYP;
  rec.FL = FUSELOW;
  rec.FH = FUSEHIGH;
  rec.FE = FUSEEXT;
  bool ok = writeRecordAt(fd, pos, encodeProzFileAss(rec));
  if (::close(fd) != 0) ok = false;
  if (!ok) warnFolderNotWritable();
}

bool GETPROZFILEASS() {
  const int fd = openAssFile(programFile(PROZFILEASSNAME), O_RDONLY);
  if (fd < 0) return false;
  bool found = false;
  scanRecords(fd, [&found](const uint8_t* bytes) {
    if (!namesFile(bytes, AKTFILENAME)) return false;
    const TPROZFILEASS rec = decodeProzFileAss(bytes);
    AKTFILENAME = rec.FN;
    FILEFORMAT = rec.FF;
    PROZTYP = rec.PT;
    FUSELOW = rec.FL;
    FUSEHIGH = rec.FH;
    FUSEEXT = rec.FE;
    found = true;
    return true;
  });
  ::close(fd);
  return found;
}

}  // namespace vardo::CoTypVar
