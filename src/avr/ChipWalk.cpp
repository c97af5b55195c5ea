// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/ChipWalk.h"

#include "link/ComRt.h"
#include "protocol/progrout.h"

namespace vardo::avr {

namespace {
constexpr int kRereads = 2;
}  // namespace

int32_t readChipStep(int32_t adr, std::array<int32_t, 16>& values, const ChipValueCheck& accept) {
  const bool blockRead = progrout::PGVERS > 43;
  int32_t got = 0;
  for (int attempt = 0; attempt <= kRereads; ++attempt) {
    if (attempt > 0) {
      // A read again starts clean: the address is sent anew and nothing late is taken for it.
      ComRt::CLEARINCOM();
      progrout::AKTADR = -1;
    }
    if (!blockRead) {
      values[0] = progrout::READAVRBYTE(adr);
      got = 1;
    } else if (progrout::READAVRBLOCK(adr) == -1) {
      values.fill(-1);
      got = 0;
      continue;
    } else {
      values = progrout::RDBLK;
      got = 16;
    }
    bool good = true;
    for (int32_t i = 0; i < got && good; ++i) good = accept ? accept(adr + i, values[size_t(i)]) : values[size_t(i)] >= 0;
    if (good) break;
  }
  return got;
}

bool walkChip(Window& window, ProgressBar& bar, int32_t stop, const ChipValueHandler& handle,
              const ChipValueCheck& accept) {
  bool ok = true;
  bar.min = 0;
  bar.max = stop;
  int32_t adr = 0;
  std::array<int32_t, 16> values{};
  while (adr <= stop && ok) {
    const bool blockRead = progrout::PGVERS > 43;
    const int32_t got = readChipStep(adr, values, accept);
    if (got == 0) ok = false;
    for (int32_t i = 0; i < got; ++i) {
      if (!handle(adr + i, values[size_t(i)])) ok = false;
    }
    adr += blockRead ? 16 : 1;  // also past stop: the last block is read whole
    bar.position = adr;
    ui().progress(window);
  }
  return ok;
}

}  // namespace vardo::avr
