// A grid of terrain heights that physics collides with and the renderer draws.
// Sample (ix, iz) sits at local (ix * spacingX, height, iz * spacingZ); the grid
// spans [0, size.x] x [0, size.y] from the terrain's origin.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace talon {

class Heightfield {
  public:
    Heightfield() = default;
    // heights: resolutionX * resolutionZ values, row by row along X (index iz * resolutionX + ix).
    Heightfield(int resolutionX, int resolutionZ, glm::vec2 size, std::vector<float> heights);
    // Rolling ground from seeded value noise: heights in [0, amplitude], hills about featureSize apart.
    static Heightfield generate(int resolution, glm::vec2 size, float amplitude, float featureSize,
                                std::uint32_t seed);

    // Empty when usable, else why not (too few samples, sizes, non-finite heights).
    // Worked out once: the grid cannot change after construction.
    const std::string& problem() const { return problem_; }
    bool valid() const { return valid_; }

    int resolutionX() const { return resolutionX_; }
    int resolutionZ() const { return resolutionZ_; }
    glm::vec2 size() const { return size_; }
    glm::vec2 spacing() const;
    const std::vector<float>& heights() const { return heights_; }
    float sample(int ix, int iz) const; // clamped to the grid
    float minHeight() const { return min_; }
    float maxHeight() const { return max_; }

    // Height of the surface at local (x, z), on the same two triangles per cell that
    // physics collides with (diagonal from (ix+1, iz) to (ix, iz+1)). Outside the grid
    // the edge is extended.
    float heightAt(float x, float z) const;
    glm::vec3 normalAt(float x, float z) const;

  private:
    int resolutionX_ = 0;
    int resolutionZ_ = 0;
    glm::vec2 size_{0.0f};
    std::vector<float> heights_;
    float min_ = 0.0f;
    float max_ = 0.0f;
    std::string problem_ = "resolution 0 x 0 is outside 2..4097";
    bool valid_ = false;
    std::string findProblem() const;
};

} // namespace talon
