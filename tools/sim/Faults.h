// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fault injection on the programmer's side of the link: answer bytes lost, changed or late, bytes
// from the PC lost or changed, and a
// programmer that goes silent after a number of received bytes. Seeded, so a run repeats.
#include "SimOptions.h"

#include <cstdint>
#include <random>

namespace vardo::sim {

class Faults {
 public:
  explicit Faults(const FaultSpec& spec) : spec_(spec), rng_(spec.seed) {}

  // Counts a received byte; false once the programmer has gone silent.
  bool received() { return spec_.silentAfter < 0 || ++receivedBytes_ <= spec_.silentAfter; }
  bool silent() const { return spec_.silentAfter >= 0 && receivedBytes_ >= spec_.silentAfter; }
  // Passes an answer byte: false when it is lost, else b (possibly changed).
  bool pass(uint8_t& b);
  // The same for a byte from the PC.
  bool passIn(uint8_t& b);
  int64_t delayNs() const { return int64_t(spec_.delayMs) * 1000000; }

  int64_t dropped() const { return dropped_; }
  int64_t corrupted() const { return corrupted_; }

 private:
  bool chance(double p);
  bool passWith(double drop, double corrupt, uint8_t& b);

  FaultSpec spec_;
  std::mt19937_64 rng_;
  int64_t receivedBytes_ = 0;
  int64_t dropped_ = 0;
  int64_t corrupted_ = 0;
};

}  // namespace vardo::sim
