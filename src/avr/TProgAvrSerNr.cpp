// SPDX-License-Identifier: GPL-3.0-or-later
// The serial-number area of an image: finding it, the serial text, and patching it before the
// chip is programmed.
#include "avr/TProgAvr.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "settings/CoTypVar.h"
#include "settings/DateTimeText.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

namespace vardo {
namespace {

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
  // Offset 4 of the area: behind its four marker bytes.
  const auto area = MemRout::findSerialArea();
  return area ? area->first + 4 : 0;
}

std::string TProgAvr::MRGSERNR(int32_t blSerNr, int32_t blPgNr) {
  std::string pg = std::to_string(blPgNr);
  if (pg.size() == 1) pg = "0" + pg;
  std::string sn = std::to_string(blSerNr);
  if (sn.size() < 6) sn = std::string(6 - sn.size(), '0') + sn;
  return pg + sn;
}

std::string TProgAvr::patchedFileName(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (nameStart >= fileName.size()) return {};
  std::string base = fileName;
  const std::size_t dot = fileName.rfind('.');
  // A leading dot names a hidden file, not an extension; "fw-1.2" keeps its ".2" (a version, not
  // a type), so that two versions never share one patched file.
  if (dot != std::string::npos && dot > nameStart) {
    const std::string ext = fileName.substr(dot + 1);
    const bool letterOrDigit = std::all_of(ext.begin(), ext.end(), [](char c) { return std::isalnum(uint8_t(c)); });
    const bool letter = std::any_of(ext.begin(), ext.end(), [](char c) { return std::isalpha(uint8_t(c)); });
    if (!ext.empty() && ext.size() <= 4 && letterOrDigit && letter) base.erase(dot);
  }
  return base + "_Patched.HEX";
}

void TProgAvr::PATCHSERNR(int32_t snpp) {
  writeText(snpp, MRGSERNR(CoTypVar::BLSERNR, CoTypVar::BLPGNR), kSerialTextLen);
  writeText(snpp - 4 + kDateTimeOffset, dateTimeText(), kDateTimeMaxLen);
  writeText(snpp - 4 + kVariantOffset, CoTypVar::BLBSTVAR, kVariantLen);
  // The copy goes beside an image file only (one that was removed meanwhile included): never
  // for a device, a pipe or a buffer without a file name. A save error is not reported: the chip is programmed from the patched buffer all the
  // same.
  const std::string patched = patchedFileName(CoTypVar::AKTFILENAME);
  struct stat st {};
  const bool fileOrGone = ::stat(CoTypVar::AKTFILENAME.c_str(), &st) == 0 ? S_ISREG(st.st_mode) : errno == ENOENT;
  if (!patched.empty() && fileOrGone) {
    (void)RWFiles::SAVEFILE(patched, CoTypVar::FILEFORMAT);
  }
}

}  // namespace vardo
