// SPDX-License-Identifier: GPL-3.0-or-later
// GETDATAINFO: the scan for the image information block and the two version markers; where the
// block and the serial-number area lie.
#include "buffer/MemRout.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vardo::MemRout {
namespace {

constexpr uint8_t kMarker = 0xA5;
constexpr std::size_t kMaxText = 255;
constexpr std::size_t kFileInfoLength = 20;

// READBYTE for an address that may lie beyond the 32-bit range (blocks near MEMSTOPADR).
int32_t readAt(int64_t adr) {
  if (adr < INT32_MIN || adr > INT32_MAX) return 0;
  return READBYTE(static_cast<int32_t>(adr));
}

// The first address P in first .. last whose byte is 0xA5 and for which `match(P)` holds.
// Addresses outside the window read as 0 and can never hold the marker, so the scan only walks
// the part of the range that lies inside the buffer.
template <class Match>
std::optional<int64_t> findMarker(int64_t first, int64_t last, Match match) {
  const int64_t off = MEMOFFSET;
  const int64_t lo = std::max<int64_t>(first + off, 0);
  const int64_t hi = std::min<int64_t>(last + off, MAXRAMMEM);
  if (lo > hi) return std::nullopt;
  const uint8_t* p = DATARY + lo;
  const uint8_t* const end = DATARY + hi + 1;
  while (p < end) {
    p = static_cast<const uint8_t*>(std::memchr(p, kMarker, static_cast<std::size_t>(end - p)));
    if (!p) break;
    const int64_t adr = (p - DATARY) - off;
    if (match(adr)) return adr;
    ++p;
  }
  return std::nullopt;
}

// 0xA5 at P followed by b1, b2.
auto followedBy(int32_t b1, int32_t b2) {
  return [b1, b2](int64_t p) { return readAt(p + 1) == b1 && readAt(p + 2) == b2; };
}

// A zero-terminated title from `adr` on. Stops after the zero byte or when the next address
// would reach MEMSTOPADR, so the byte at MEMSTOPADR is never part of a title; `adr` is left
// behind the last byte read. Longer titles are cut at 255 characters but still read to their end.
std::string readTitle(int64_t& adr) {
  std::string title;
  while (adr < MEMSTOPADR) {
    const int32_t b = readAt(adr);
    ++adr;
    if (b == 0) break;
    if (title.size() < kMaxText) title.push_back(static_cast<char>(b));
  }
  return title;
}

std::string fileInfoOf(const std::string& title) {
  std::string s = title.substr(0, kFileInfoLength);
  s.resize(kFileInfoLength, ' ');
  return s;
}

std::string dataInfoOf(const std::string& title, const std::string& version) {
  std::string s = title + "  <Vers.: " + version + " >";
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

void readVersion5(int64_t p) {
  const int32_t version = readAt(p + 3);
  int64_t adr = p + 4;
  DATAINFO = dataInfoOf(readTitle(adr), std::to_string(version));
}

void readVersion6(int64_t p) {
  const int32_t version = readAt(p + 3);
  PROZNUMMER = readAt(p + 4);
  int64_t adr;
  if (PROZNUMMER >= 20) {
    PROZFUSEL = readAt(p + 5);
    PROZFUSEH = readAt(p + 6);
    PROZFUSEE = readAt(p + 7);
    adr = p + 8;
  } else {
    PROZFUSEL = readAt(p + 5);
    PROZFUSEH = 0;
    PROZFUSEE = 0;
    adr = p + 6;
  }
  const std::string title = readTitle(adr);
  APPCPUNR = readAt(adr);
  FILEINFO = fileInfoOf(title);
  DATAINFO = dataInfoOf(title, std::to_string(version));
  APPVERSNR = version;
  MAINVERSNR = version;
  GTYPNR = 0;
}

void readVersion7(int64_t p) {
  ADRSIGNATUR = static_cast<int32_t>(p);
  APPERASETI = readAt(p - 6);
  APPPGPRGTI = readAt(p - 5);
  APPPAGELEN = readAt(p - 4);
  APPBAUDRATE = readAt(p - 3);
  APPVERSMIN = readAt(p - 2);
  GTYPNR = readAt(p - 1);
  const int32_t major = readAt(p + 3);
  PROZNUMMER = readAt(p + 4);
  APPCPUNR = PROZNUMMER;
  PROZFUSEL = readAt(p + 5);
  PROZFUSEH = readAt(p + 6);
  PROZFUSEE = readAt(p + 7);
  int64_t adr = p + 8;
  const std::string title = readTitle(adr);
  FILEINFO = fileInfoOf(title);
  std::string version = std::to_string(major);
  if (APPVERSMIN > 0) version.append(".").append(std::to_string(APPVERSMIN));
  DATAINFO = dataInfoOf(title, version);
  APPVERSNR = major;
  MAINVERSNR = major;
  // A block whose minor version, baud rate code and page length are all 0 carries no programming
  // parameters at all, whatever its two time fields say.
  if (APPVERSMIN == 0 && APPBAUDRATE == 0 && APPPAGELEN == 0) {
    APPPGPRGTI = 0;
    APPERASETI = 0;
  }
}

// The block's marker: the byte at MEMSTARTADR itself is never examined.
std::optional<int64_t> findBlockMarker() {
  return findMarker(int64_t{MEMSTARTADR} + 1, int64_t{MEMSTOPADR} - 2, [](int64_t p) {
    const int32_t version = readAt(p + 2);
    return readAt(p + 1) == 0x55 && version >= 5 && version <= 7;
  });
}

int32_t clampToWindow(int64_t adr) { return static_cast<int32_t>(std::clamp<int64_t>(adr, 0, MAXRAMMEM)); }

constexpr uint8_t kSerialMarker[] = {0xA5, 0x55, 0xAA, 0x01};
constexpr int32_t kSerialAreaBytes = 58;

}  // namespace

std::optional<InfoBlockPlace> findInfoBlock() {
  const auto p = findBlockMarker();
  if (!p) return std::nullopt;
  const int32_t version = readAt(*p + 2);
  int64_t first = *p;
  int64_t adr = *p + 4;  // version 5: the title follows the version
  if (version == 7) {
    first = *p - 8;
    adr = *p + 8;
  } else if (version == 6) {
    adr = readAt(*p + 4) >= 20 ? *p + 8 : *p + 6;
  }
  (void)readTitle(adr);
  // Version 6 ends with the CPU number behind the title's zero; the others with the zero.
  const int64_t last = version == 6 ? adr : adr - 1;
  return InfoBlockPlace{version, static_cast<int32_t>(*p), {clampToWindow(first), clampToWindow(last)}};
}

std::optional<BufferArea> findSerialArea() {
  if (MEMSTOPADR <= 100) return std::nullopt;
  // Address 0 is never read, so a marker starting there is not found; bytes beyond MEMSTOPADR
  // are not looked at.
  const auto m = findMarker(1, int64_t{MEMSTOPADR} - 3, [](int64_t p) {
    for (int i = 1; i < 4; ++i) {
      if (readAt(p + i) != kSerialMarker[i]) return false;
    }
    return true;
  });
  if (!m) return std::nullopt;
  return BufferArea{static_cast<int32_t>(*m), clampToWindow(*m + kSerialAreaBytes - 1)};
}

void GETDATAINFO() {
  DATAINFO.clear();
  PROZNUMMER = PROZFUSEL = PROZFUSEH = PROZFUSEE = GTYPNR = APPVERSNR = APPCPUNR = -1;
  APPVERSMIN = APPBAUDRATE = APPPAGELEN = APPPGPRGTI = APPERASETI = ADRSIGNATUR = 0;

  if (const auto block = findBlockMarker()) {
    SIGTYP = readAt(*block + 2);
    switch (SIGTYP) {
      case 5: readVersion5(*block); break;
      case 6: readVersion6(*block); break;
      default: readVersion7(*block); break;
    }
  }

  // The two version markers are looked for from address 1, wherever the image starts.
  const int64_t last = int64_t{MEMSTOPADR} - 2;
  if (auto q = findMarker(1, last, followedBy(0xAA, 0x55))) {
    APPVERSNR = readAt(*q + 3);
  }
  if (auto r = findMarker(1, last, followedBy(0xAA, 0x56))) {
    MAINVERSNR = readAt(*r + 6);
    GTYPNR = readAt(*r + 7);
  }
}

}  // namespace vardo::MemRout
