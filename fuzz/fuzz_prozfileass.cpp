// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the association file "PrzFileAssW.TXT". The first byte gives the length of the
// image file name (up to 63), the following bytes the name, the rest is the file. Looking the name
// up never fails; storing the current values and looking them up again gives them back, and the
// file keeps whole records.
#include "FuzzSupport.h"
#include "settings/CoTypVar.h"
#include "settings/ProgramFolder.h"

#include <algorithm>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vardo;
  namespace C = CoTypVar;
  static const bool ready = [] {
    setProgramFolder(fuzz::scratchFolder());
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const std::size_t nameLength = std::min<std::size_t>(data[0] & 0x3F, size - 1);
  const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
  const std::string path = fuzz::writeScratch(C::PROZFILEASSNAME, data + 1 + nameLength, size - 1 - nameLength);
  const auto sizeBefore = std::filesystem::file_size(path);
  C::AKTFILENAME = name;
  C::GETPROZFILEASS();
  fuzz::check(C::AKTFILENAME == name, "the lookup changed the file name");
  // Every record decodes and encodes back to the same bytes when its name length is valid.
  for (std::size_t at = 1 + nameLength; at + C::PROZFILEASSSIZE <= size; at += C::PROZFILEASSSIZE) {
    if (data[at] > C::PROZFILEASSFNLEN) continue;  // a damaged record names no file
    const auto again = C::encodeProzFileAss(C::decodeProzFileAss(data + at));
    fuzz::check(std::equal(again.begin(), again.begin() + 1 + data[at], data + at), "a record's name changed");
    fuzz::check(std::equal(again.begin() + 252, again.end(), data + at + 252), "a record's numbers changed");
  }
  C::FILEFORMAT = static_cast<int32_t>(size);
  C::PROZTYP = 37;
  C::FUSELOW = -1;
  C::FUSEHIGH = 0x7FFFFFFF;
  C::FUSEEXT = static_cast<int32_t>(nameLength);
  C::SETPROZFILEASS();
  C::FILEFORMAT = C::PROZTYP = C::FUSELOW = C::FUSEHIGH = C::FUSEEXT = 0;
  C::GETPROZFILEASS();
  fuzz::check(C::FILEFORMAT == static_cast<int32_t>(size) && C::PROZTYP == 37 && C::FUSELOW == -1 &&
                  C::FUSEHIGH == 0x7FFFFFFF && C::FUSEEXT == static_cast<int32_t>(nameLength),
              "stored values did not come back");
  const auto sizeAfter = std::filesystem::file_size(path);
  fuzz::check(sizeAfter == sizeBefore || sizeAfter % C::PROZFILEASSSIZE == 0, "a record was stored off the grid");
  return 0;
}
