// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: GETDATAINFO over an image. The first two bytes give the image's address (below
// 64 KiB), the rest are its bytes. A plain byte-by-byte search for the block must find the same
// block, and the published texts keep their limits.
#include "FuzzSupport.h"
#include "buffer/MemRout.h"

#include <cstdint>

namespace {

using namespace vardo::MemRout;

// The first block marker the way the format describes the search: addresses MEMSTARTADR + 1 up to
// MEMSTOPADR - 2, 0xA5 0x55 and a version of 5, 6 or 7. 0 when there is none.
int32_t firstBlockVersion(int32_t& at) {
  for (int64_t p = int64_t{MEMSTARTADR} + 1; p <= int64_t{MEMSTOPADR} - 2; ++p) {
    const int32_t a = static_cast<int32_t>(p);
    const int32_t v = READBYTE(a + 2);
    if (READBYTE(a) == 0xA5 && READBYTE(a + 1) == 0x55 && v >= 5 && v <= 7) {
      at = a;
      return v;
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using vardo::fuzz::check;
  static const bool ready = [] {
    INITMEMROUT();
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  CLEARMEM();
  const int32_t start = data[0] << 8 | data[1];
  WRITEBYTES(start, data + 2, static_cast<int32_t>(size - 2));
  const int32_t sigtypBefore = SIGTYP;
  GETDATAINFO();
  int32_t at = 0;
  const int32_t version = firstBlockVersion(at);
  check(SIGTYP == (version != 0 ? version : sigtypBefore), "the scan found another block than a plain search");
  check(ADRSIGNATUR == (version == 7 ? at : 0), "the version 7 block lies elsewhere");
  check(version != 0 || (DATAINFO.empty() && PROZNUMMER == -1), "no block, but block values were published");
  check(DATAINFO.size() <= 255, "DATAINFO longer than 255 characters");
  check(FILEINFO.empty() || FILEINFO.size() == 20, "FILEINFO not 20 characters");
  return 0;
}
