// Draws every live particle as a soft round billboard facing the camera: one instanced
// call for the ones that blend over what is behind them and one for the additive ones.
// Drawn after everything solid, testing depth but not writing it.
#pragma once
#include <epoxy/gl.h>

#include <vector>

#include <glm/glm.hpp>

namespace talon {

class Engine;

class GlParticlePass {
  public:
    GlParticlePass();
    ~GlParticlePass();
    GlParticlePass(const GlParticlePass&) = delete;
    GlParticlePass& operator=(const GlParticlePass&) = delete;

    bool ok() const { return program_ != 0; }
    // The camera's right and up vectors in the world orient the billboards.
    void draw(const Engine& engine, const glm::mat4& viewProj, glm::vec3 right, glm::vec3 up);
    int drawn() const { return drawn_; }

  private:
    struct Instance {
        glm::vec4 positionSize;
        glm::vec4 color;
    };
    GLuint program_ = 0, vao_ = 0, buffer_ = 0;
    GLint viewProj_ = -1, right_ = -1, up_ = -1;
    std::vector<Instance> blended_, added_;
    int drawn_ = 0;
};

} // namespace talon
