/*
 * Produces all random numbers from one shared four-word state, so the same seed and the same order
 * of calls repeat the same values. Without a seed, the first draw seeds with 1.
 */
#include "platform/core/Random.h"

namespace talon {

namespace {
// splitmix64 for seeding, xoshiro256** for the stream: small, fast, and the same on every platform.
std::uint64_t s[4];
bool seeded = false;
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

void Random::seed(std::uint64_t v) {
    // splitmix advances v by reference, so each word gets a different value and the state cannot
    // be all zero, where the stream would stick.
    for (auto& w : s)
        w = splitmix(v);
    seeded = true;
}

std::uint64_t Random::next() {
    if (!seeded) seed(1);
    std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

float Random::value() {
    // The top 24 bits fit a float exactly, so the largest result is (2^24 - 1) / 2^24, just under
    // 1.
    return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24);
}

float Random::range(float min, float max) {
    // Dividing by 2^24 - 1 instead lets u reach 1, which makes max attainable.
    float u = static_cast<float>(next() >> 40) / static_cast<float>((1ull << 24) - 1);
    return min + (max - min) * u;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Widened before subtracting, as the distance between two ints can overflow an int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection keeps the draw unbiased.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    // For a span of 10 the limit is 2^64 - 6, a multiple of 10, so the top six raw values are
    // drawn again.
    do
        r = next();
    while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

} // namespace talon
