// SPDX-License-Identifier: GPL-3.0-or-later
#include "Faults.h"

namespace vardo::sim {

bool Faults::chance(double p) {
  if (p <= 0) return false;
  // The engine's raw output, not a distribution: the same seed gives the same run everywhere.
  const double u = double(rng_() >> 11) * (1.0 / 9007199254740992.0);
  return u < p;
}

bool Faults::passWith(double drop, double corrupt, uint8_t& b) {
  if (chance(drop)) {
    ++dropped_;
    return false;
  }
  if (chance(corrupt)) {
    b ^= uint8_t(1 + rng_() % 255);
    ++corrupted_;
  }
  return true;
}

bool Faults::pass(uint8_t& b) { return passWith(spec_.dropProbability, spec_.corruptProbability, b); }

bool Faults::passIn(uint8_t& b) { return passWith(spec_.dropInProbability, spec_.corruptInProbability, b); }

}  // namespace vardo::sim
