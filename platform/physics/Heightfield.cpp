/*
 * Holds a checked grid of heights, can fill one from noise, and answers height and normal queries
 * on it. The constructor records the height range and the first problem found, and the surface
 * queries return flat defaults when there is one. Generated grids go through the same constructor,
 * so they get the same checks. A surface query finds the cell and the fractions within it, reads
 * the four corners and picks one of two triangles.
 */
#include "platform/physics/Heightfield.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace talon {

namespace {
constexpr int kMaxResolution = 4097;

// Lattice value in [0, 1] from a seed and a grid point.
float latticeValue(std::uint32_t seed, int x, int z) {
    // Unsigned arithmetic wraps by definition, so the products may overflow and negative grid
    // points still hash the same way each time.
    std::uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    h ^= static_cast<std::uint32_t>(z) * 0xC2B2AE3Du;
    h = (h ^ (h >> 13)) * 0x27D4EB2Fu;
    h ^= h >> 16;
    // Twenty-four bits fit a float exactly, so both 0 and 1 can come out.
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

float valueNoise(std::uint32_t seed, float x, float z) {
    float fx = std::floor(x), fz = std::floor(z);
    int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    float u = x - fx, v = z - fz;
    // The smoothed weights have zero slope at lattice points, which avoids creases between cells;
    // 0.25 becomes 0.0625 * 2.5 = 0.156.
    u = u * u * (3.0f - 2.0f * u);
    v = v * v * (3.0f - 2.0f * v);
    float a = latticeValue(seed, ix, iz), b = latticeValue(seed, ix + 1, iz);
    float c = latticeValue(seed, ix, iz + 1), d = latticeValue(seed, ix + 1, iz + 1);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}
} // namespace

Heightfield::Heightfield(int resolutionX, int resolutionZ, glm::vec2 size, std::vector<float> heights)
    : resolutionX_(resolutionX), resolutionZ_(resolutionZ), size_(size), heights_(std::move(heights)) {
    if (!heights_.empty()) {
        auto [mn, mx] = std::minmax_element(heights_.begin(), heights_.end());
        min_ = *mn;
        max_ = *mx;
    }
    problem_ = findProblem();
    valid_ = problem_.empty();
}

Heightfield Heightfield::generate(int resolution, glm::vec2 size, float amplitude, float featureSize,
                                  std::uint32_t seed) {
    // Returning here avoids a division by zero at resolution 1 and a huge allocation; the empty
    // field carries the reason in problem().
    if (resolution < 2 || resolution > kMaxResolution) return Heightfield(resolution, resolution, size, {});
    std::vector<float> h(static_cast<std::size_t>(resolution) * resolution, 0.0f);
    glm::vec2 spacing = size / static_cast<float>(resolution - 1);
    float feature = featureSize > 1e-3f ? featureSize : 1.0f;
    for (int z = 0; z < resolution; ++z)
        for (int x = 0; x < resolution; ++x) {
            float wx = x * spacing.x / feature, wz = z * spacing.y / feature;
            float n = valueNoise(seed, wx, wz) + 0.5f * valueNoise(seed + 1, wx * 2.0f, wz * 2.0f) +
                      0.25f * valueNoise(seed + 2, wx * 4.0f, wz * 4.0f);
            // The three layers weigh 1 + 0.5 + 0.25 = 1.75, so the division brings the sum back to
            // [0, 1] before scaling.
            h[static_cast<std::size_t>(z) * resolution + x] = amplitude * n / 1.75f;
        }
    return Heightfield(resolution, resolution, size, std::move(h));
}

std::string Heightfield::findProblem() const {
    if (resolutionX_ < 2 || resolutionZ_ < 2 || resolutionX_ > kMaxResolution ||
        resolutionZ_ > kMaxResolution)
        return logLine("resolution ", resolutionX_, " x ", resolutionZ_, " is outside 2..", kMaxResolution);
    if (!std::isfinite(size_.x) || !std::isfinite(size_.y) || size_.x <= 0.0f || size_.y <= 0.0f)
        return logLine("size must be positive (got ", size_.x, ", ", size_.y, ")");
    std::size_t want = static_cast<std::size_t>(resolutionX_) * resolutionZ_;
    if (heights_.size() != want)
        return logLine("it has ", heights_.size(), " heights; the grid needs ", want);
    for (float h : heights_)
        if (!std::isfinite(h)) return "a height is not finite";
    return {};
}

glm::vec2 Heightfield::spacing() const {
    if (resolutionX_ < 2 || resolutionZ_ < 2) return glm::vec2(0.0f);
    return glm::vec2(size_.x / static_cast<float>(resolutionX_ - 1),
                     size_.y / static_cast<float>(resolutionZ_ - 1));
}

float Heightfield::sample(int ix, int iz) const {
    if (heights_.empty() || resolutionX_ < 1 || resolutionZ_ < 1) return 0.0f;
    ix = std::clamp(ix, 0, resolutionX_ - 1);
    iz = std::clamp(iz, 0, resolutionZ_ - 1);
    std::size_t i = static_cast<std::size_t>(iz) * resolutionX_ + ix;
    return i < heights_.size() ? heights_[i] : 0.0f;
}

namespace {
struct Cell {
    int ix, iz;
    float u, v;
};
Cell cellAt(const Heightfield& f, float x, float z) {
    glm::vec2 sp = f.spacing();
    float fx = std::clamp(x / sp.x, 0.0f, static_cast<float>(f.resolutionX() - 1));
    float fz = std::clamp(z / sp.y, 0.0f, static_cast<float>(f.resolutionZ() - 1));
    // The far edge belongs to the last cell, so ix + 1 stays on the grid: with 5 samples, fx = 4
    // gives ix = 3 and u = 1.
    int ix = std::min(static_cast<int>(fx), f.resolutionX() - 2);
    int iz = std::min(static_cast<int>(fz), f.resolutionZ() - 2);
    return {ix, iz, fx - ix, fz - iz};
}
} // namespace

float Heightfield::heightAt(float x, float z) const {
    if (!valid() || !std::isfinite(x) || !std::isfinite(z)) return 0.0f;
    Cell c = cellAt(*this, x, z);
    float h00 = sample(c.ix, c.iz), h10 = sample(c.ix + 1, c.iz);
    float h01 = sample(c.ix, c.iz + 1), h11 = sample(c.ix + 1, c.iz + 1);
    // With h00 = 0, h10 = 2, h01 = 4, u = 0.25 and v = 0.5 the result is 0.5 + 2 = 2.5. On the
    // diagonal both formulas give the same height, so the surface has no step there.
    if (c.u + c.v <= 1.0f) return h00 + c.u * (h10 - h00) + c.v * (h01 - h00);
    return h11 + (1.0f - c.u) * (h01 - h11) + (1.0f - c.v) * (h10 - h11);
}

glm::vec3 Heightfield::normalAt(float x, float z) const {
    if (!valid() || !std::isfinite(x) || !std::isfinite(z)) return glm::vec3(0, 1, 0);
    Cell c = cellAt(*this, x, z);
    glm::vec2 sp = spacing();
    float h00 = sample(c.ix, c.iz), h10 = sample(c.ix + 1, c.iz);
    float h01 = sample(c.ix, c.iz + 1), h11 = sample(c.ix + 1, c.iz + 1);
    // The normal of a height surface is (-slope in x, 1, -slope in z), with slopes taken along the
    // chosen triangle's own edges. A rise of 2 over a spacing of 2 gives (-1, 1, 0) before
    // normalizing.
    glm::vec3 n = c.u + c.v <= 1.0f ? glm::vec3(-(h10 - h00) / sp.x, 1.0f, -(h01 - h00) / sp.y)
                                    : glm::vec3(-(h11 - h01) / sp.x, 1.0f, -(h11 - h10) / sp.y);
    return glm::normalize(n);
}

} // namespace talon
