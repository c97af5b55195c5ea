#include "Faults.h"

namespace vardo::sim {

bool Faults::chance(double p) {
  if (p <= 0) return false;
  // The engine's raw output, not a distribution: the same seed gives the same run everywhere.
  const double u = double(rng_() >> 11) * (1.0 / 9007199254740992.0);
  return u < p;
}

bool Faults::pass(uint8_t& b) {
  if (chance(spec_.dropProbability)) {
    ++dropped_;
    return false;
  }
  if (chance(spec_.corruptProbability)) {
    b ^= uint8_t(1 + rng_() % 255);
    ++corrupted_;
  }
  return true;
}

}  // namespace vardo::sim
