/*
 * Expands each particle into a camera-facing square in the vertex shader and rounds it off in the
 * fragment shader. draw sorts the particles of all drawable emitters into two lists by blend mode,
 * then sends each non-empty list through the same buffer as one instanced strip. When the program
 * does not build, no buffers are made and draw returns at once.
 */
#include "platform/render/gl/GlParticlePass.h"

#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/gl/GlCommon.h"

namespace talon {

namespace {

// No corner data is stored: vertex ids 0 to 3 give (-1,-1), (1,-1), (-1,1) and (1,1), the order a
// triangle strip needs. The size is a full width, so it is halved before scaling the corner.
const char* particleVertex = R"(
layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec2 corner = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    vec3 world = iPositionSize.xyz + (uRight * corner.x + uUp * corner.y) * (0.5 * iPositionSize.w);
    gl_Position = uViewProj * vec4(world, 1.0);
    vCorner = corner;
    vColor = iColor;
}
)";

// Alpha falls with the square of the distance from the centre: halfway out 0.75 of it is left, at
// the rim none.
const char* particleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    if (d > 1.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - d * d));
}
)";

} // namespace

GlParticlePass::GlParticlePass() {
    program_ = gl::buildProgram({particleVertex}, particleFragment, "particle");
    if (!program_) return;
    viewProj_ = glGetUniformLocation(program_, "uViewProj");
    right_ = glGetUniformLocation(program_, "uRight");
    up_ = glGetUniformLocation(program_, "uUp");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The vertex array remembers these pointers together with buffer_, so draw can refill that
    // buffer without setting them again. The two vec4 members of Instance must keep their order.
    for (GLuint loc = 0; loc < 2; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(loc * sizeof(glm::vec4)));
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
}

GlParticlePass::~GlParticlePass() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

void GlParticlePass::draw(const Engine& engine, const glm::mat4& viewProj, glm::vec3 right, glm::vec3 up) {
    drawn_ = 0;
    if (!ok()) return;
    blended_.clear();
    added_.clear();
    const auto* system = engine.findSystem<ParticleSystem>();
    if (!system) return;
    for (const ParticleEmitter* e : system->drawable()) {
        auto& out = e->additive ? added_ : blended_;
        for (const Particle& p : e->particles())
            out.push_back({glm::vec4(p.position, e->sizeOf(p)), e->colorOf(p)});
    }
    if (blended_.empty() && added_.empty()) return;
    glUseProgram(program_);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(right_, 1, glm::value_ptr(right));
    glUniform3fv(up_, 1, glm::value_ptr(up));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnable(GL_DEPTH_TEST);
    // Particles must not hide one another, so depth is only tested. The mask stays off on return;
    // GlRenderer turns it on again.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    for (int pass = 0; pass < 2; ++pass) {
        const auto& list = pass == 0 ? blended_ : added_;
        if (list.empty()) continue;
        // Additive particles keep the full background and add to it, so their order among
        // themselves does not matter.
        glBlendFunc(GL_SRC_ALPHA, pass == 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)), list.data(),
                     GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(list.size()));
        drawn_ += static_cast<int>(list.size());
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

} // namespace talon
