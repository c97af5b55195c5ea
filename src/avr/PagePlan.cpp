// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/PagePlan.h"

#include "buffer/MemRout.h"
#include "settings/CoTypVar.h"

#include <algorithm>
#include <array>

namespace vardo::avr {

// Decides page by page what a flash run transfers, and lets the run step over the rest.
// programPages derives the span from the image buffer, choosePages fills one flag per page with
// the help of allErased, and sends and nextSent read those flags by address. The flags are a
// snapshot, so a plan must be made again after the buffer changes.
int32_t PagePlan::pagesToSend() const { return int32_t(std::count(send.begin(), send.end(), true)); }

bool PagePlan::sends(int32_t adr) const {
  if (adr < start || adr > stop || send.empty()) return false;
  // The index counts pages from the first page of the span: with 256-byte pages, start 256 and adr
  // 700 it is 2 - 1 = 1.
  return send[size_t(adr / pageBytes - start / pageBytes)];
}

int32_t PagePlan::nextSent(int32_t adr) const {
  if (adr < start) adr = start;
  while (adr <= stop && !sends(adr)) adr = (adr / pageBytes + 1) * pageBytes;
  return adr;
}

bool allErased(int32_t lo, int32_t hi) {
  std::array<uint8_t, 256> chunk{};
  for (int32_t a = lo; a <= hi; a += int32_t(chunk.size())) {
    const int32_t n = std::min<int32_t>(int32_t(chunk.size()), hi - a + 1);
    MemRout::READBYTES(a, chunk.data(), n);
    if (!std::all_of(chunk.begin(), chunk.begin() + n, [](uint8_t b) { return b == 0xFF; })) return false;
  }
  return true;
}

PagePlan choosePages(int32_t start, int32_t stop, int32_t pageBytes, bool erased) {
  PagePlan plan;
  plan.start = start;
  plan.stop = stop;
  plan.pageBytes = pageBytes > 0 ? pageBytes : 1;
  if (stop < start) return plan;
  const int32_t first = start / plan.pageBytes, last = stop / plan.pageBytes;
  // The last 8-byte load of the loop ends here.
  const int32_t loadEnd = start + (stop - start) / 8 * 8 + 7;
  plan.send.assign(size_t(last - first + 1), true);
  if (!erased) return plan;
  for (int32_t page = first; page <= last; ++page) {
    const int32_t lo = std::max(start, page * plan.pageBytes);
    // With start 0 and stop 9 the loads end at 15, so bytes 10 to 15 also decide whether the page
    // is sent.
    const int32_t hi = std::min(loadEnd, (page + 1) * plan.pageBytes - 1);
    plan.send[size_t(page - first)] = !allErased(lo, hi);
  }
  return plan;
}

PagePlan programPages(int32_t code, bool erased) {
  using MemRout::MEMSTOPADR;
  int32_t start = MemRout::FIRSTDATADR & 0xFFF00;
  if (start >= MEMSTOPADR) start = MEMSTOPADR;
  int32_t stop = CoTypVar::GETPROZSIZEINBYTE(code) - 1;
  if (MEMSTOPADR < stop) stop = MEMSTOPADR;
  return choosePages(start, stop, CoTypVar::GETPROZPAGEBYTE(code), erased);
}

}  // namespace vardo::avr
