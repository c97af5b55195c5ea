// SPDX-License-Identifier: GPL-3.0-or-later
// The Quick-Prog list: the twenty files programmed last, newest first, each name once.
#include "settings/CoTypVar.h"
#include "settings/TextLimit.h"

namespace vardo::CoTypVar {
namespace {

void copyEntry(int to, int from) {
  FILENAMEARY[to] = FILENAMEARY[from];
  FILEFORMATARY[to] = FILEFORMATARY[from];
  PROZTYPARY[to] = PROZTYPARY[from];
  FUSEARY[to] = FUSEARY[from];
}

}  // namespace

int32_t packedFuses() {
  const uint32_t packed = static_cast<uint32_t>(FUSELOW) + 256u * static_cast<uint32_t>(FUSEHIGH) +
                          65536u * static_cast<uint32_t>(FUSEEXT);
  return static_cast<int32_t>(packed);
}

void SETAKTFILEINQUICKLIST() {
  // Byte-wise: empty names and names starting with a blank or a control character stay out.
  if (!(AKTFILENAME > std::string(" "))) return;
  // Close the gap of an existing entry; entry 20 itself stays, step two pushes it out.
  bool found = false;
  for (int i = 1; i <= QUICKLISTSIZE; ++i) {
    if (FILENAMEARY[i] == AKTFILENAME) found = true;
    if (found && i < QUICKLISTSIZE) copyEntry(i, i + 1);
  }
  for (int i = QUICKLISTSIZE - 1; i >= 1; --i) copyEntry(i + 1, i);
  FILENAMEARY[1] = limitText(AKTFILENAME, MAXTEXTLEN);
  FILEFORMATARY[1] = FILEFORMAT;
  PROZTYPARY[1] = PROZTYP;
  FUSEARY[1] = packedFuses();
}

}  // namespace vardo::CoTypVar
