#include "avr/ChipWalk.h"

#include "protocol/progrout.h"

namespace vardo::avr {

bool walkChip(Window& window, ProgressBar& bar, int32_t stop, const ChipValueHandler& handle) {
  bool ok = true;
  bar.min = 0;
  bar.max = stop;
  int32_t adr = 0;
  while (adr <= stop && ok) {
    if (progrout::PGVERS > 43) {
      if (progrout::READAVRBLOCK(adr) == -1) {
        ok = false;
      } else {
        for (int32_t i = 0; i < 16; ++i) {
          if (!handle(adr + i, progrout::RDBLK[i])) ok = false;
        }
      }
      adr += 16;  // also past stop: the last block is read whole
    } else {
      if (!handle(adr, progrout::READAVRBYTE(adr))) ok = false;
      adr += 1;
    }
    bar.position = adr;
    ui().refresh(window);
    ui().processEvents();
  }
  return ok;
}

}  // namespace vardo::avr
