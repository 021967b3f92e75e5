// The one seeded random source for all game randomness, so a run can be replayed.
#pragma once
#include <cstdint>

namespace talon {

class Random {
  public:
    static void seed(std::uint64_t s);
    // Uniform in [0, 1).
    static float value();
    // Uniform float in [min, max].
    static float range(float min, float max);
    // Uniform whole number in [min, max): the upper bound is excluded. Returns min when max <= min.
    static int range(int min, int max);
    static std::uint64_t next();
};

} // namespace talon
