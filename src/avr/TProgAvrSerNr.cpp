// SPDX-License-Identifier: GPL-3.0-or-later
// The serial-number area of an image: finding it, the serial text, and patching it before the
// chip is programmed.
#include "avr/TProgAvr.h"

#include "avr/TextCut.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "settings/CoTypVar.h"
#include "settings/DateTimeText.h"
#include "settings/SerialNumbers.h"

#include <algorithm>
#include <array>

namespace vardo {
namespace {

constexpr std::array<int32_t, 4> kMarker{0xA5, 0x55, 0xAA, 0x01};
// Offsets from the first marker byte.
constexpr int32_t kSerialTextLen = 8;   // at offset 4
constexpr int32_t kDateTimeOffset = 20;
constexpr int32_t kVariantOffset = 38;
constexpr int32_t kVariantLen = 8;
// The date and time may reach into the variant field (which then overwrites its end) but never
// beyond it: offsets 46 .. 57 are not written, and bytes after the area belong to the program.
constexpr std::size_t kDateTimeMaxLen = kVariantOffset + kVariantLen - kDateTimeOffset;

void writeText(int32_t adr, const std::string& text, std::size_t maxLen) {
  const std::size_t n = std::min(text.size(), maxLen);
  for (std::size_t i = 0; i < n; ++i) {
    MemRout::WRITEBYTE(adr + static_cast<int32_t>(i), static_cast<unsigned char>(text[i]));
  }
}

}  // namespace

int32_t TProgAvr::TSTBLSERPATCHPOS() {
  if (MemRout::MEMSTOPADR <= 100) return 0;
  std::array<int32_t, 4> window{0, 0, 0, 0};
  // Address 0 is never read: a marker starting there is not found.
  for (int32_t i = 1; i <= MemRout::MEMSTOPADR; ++i) {
    window = {window[1], window[2], window[3], MemRout::READBYTE(i)};
    if (window == kMarker) return i + 1;
  }
  return 0;
}

std::string TProgAvr::MRGSERNR(int32_t blSerNr, int32_t blPgNr) {
  std::string pg = std::to_string(blPgNr);
  if (pg.size() == 1) pg = "0" + pg;
  std::string sn = std::to_string(blSerNr);
  if (sn.size() < 6) sn = std::string(6 - sn.size(), '0') + sn;
  return pg + sn;
}

std::string TProgAvr::patchedFileName(const std::string& fileName) {
  const std::size_t chars = avr::charCount(fileName);
  return avr::charSlice(fileName, 0, chars >= 4 ? chars - 4 : 0) + "_Patched.HEX";
}

void TProgAvr::PATCHSERNR(int32_t snpp) {
  CoTypVar::takeSerialNumber();
  writeText(snpp, MRGSERNR(CoTypVar::BLSERNR, CoTypVar::BLPGNR), kSerialTextLen);
  writeText(snpp - 4 + kDateTimeOffset, dateTimeText(), kDateTimeMaxLen);
  writeText(snpp - 4 + kVariantOffset, CoTypVar::BLBSTVAR, kVariantLen);
  // A save error is not reported: the chip is programmed from the patched buffer all the same.
  (void)RWFiles::SAVEFILE(patchedFileName(CoTypVar::AKTFILENAME), CoTypVar::FILEFORMAT);
}

}  // namespace vardo
