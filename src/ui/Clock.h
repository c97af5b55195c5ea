// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every wait and every time-out of the program goes through the clock, so that tests can run
// long workflows on virtual time.
#include <cstdint>

namespace vardo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in milliseconds.
  virtual int64_t nowMs() = 0;
  virtual void sleepMs(int64_t ms) = 0;
};

// The real clock (steady_clock, this_thread::sleep_for).
class SteadyClock : public Clock {
 public:
  int64_t nowMs() override;
  void sleepMs(int64_t ms) override;
};

// The clock in use; the real one unless a test installed another.
Clock& clock();
// Installs `c` (not owned); nullptr goes back to the real clock.
void setClock(Clock* c);

}  // namespace vardo
