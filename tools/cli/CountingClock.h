// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real clock, counting the waits a workflow itself prescribes (every DELAYMS and pause of a
// run goes through the clock; receive time-outs wait with poll() and are not counted), for the
// commands' --timing line.
#include "ui/Clock.h"

#include <cstdint>

namespace vardo::cli {

class CountingClock : public SteadyClock {
 public:
  // Waits of exactly `apartMs` (0: none) are counted in `apart` instead of `slept`: the DMX
  // programming's re-reads of the tunnel level pass while the tunnel drains.
  explicit CountingClock(int64_t apartMs = 0) : apartMs_(apartMs) {}
  void sleepMs(int64_t ms) override {
    if (apartMs_ > 0 && ms == apartMs_) {
      apart += ms;
    } else if (ms > 0) {
      slept += ms;
    }
    SteadyClock::sleepMs(ms);
  }
  int64_t slept = 0;
  int64_t apart = 0;

 private:
  int64_t apartMs_;
};

}  // namespace vardo::cli
