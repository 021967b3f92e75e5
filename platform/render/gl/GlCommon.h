// What the GL passes share: building a shader program, the light and fog every lit
// shader applies per vertex, the frame's view and light, view-volume culling and the
// per-instance vertex attributes.
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include <glm/glm.hpp>

namespace talon {

class RenderSettings;

// The frame as every pass sees it: the view, the light and the fog.
struct GlFrame {
    glm::mat4 viewProj{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 sunDir{0.0f, -1.0f, 0.0f};
    glm::vec3 sun{1.0f};
    glm::vec3 ambient{0.3f};
    glm::vec3 fogColor{0.0f};
    glm::vec3 fogParams{0.0f}; // density, start, end
    int fogMode = -1;          // -1 none, 0 linear, 1 exponential, 2 exponential squared
    std::array<glm::vec4, 6> planes{};

    static GlFrame of(const RenderSettings& look, const glm::mat4& viewProj, glm::vec3 eye);
};

namespace gl {

// Compiles the parts (after a "#version 330 core" line) and links them; 0, with a log
// line naming the shader, when either does not build.
GLuint buildProgram(std::initializer_list<const char*> vertexParts, const char* fragment, const char* what);
GLuint buildProgram(std::initializer_list<const char*> vertexParts,
                    std::initializer_list<const char*> fragmentParts, const char* what);

// GLSL for lit vertex shaders: the frame's uniforms and
//   vec3 shade(vec3 colour, vec3 normal, vec3 world, vec4 emission)
// (sun, sky-weighted ambient and fog; emission.w >= 0.5 leaves the colour unlit).
extern const char* const kLighting;

// The uniform locations kLighting declares, and setting them from a frame.
struct LightingUniforms {
    GLint viewProj = -1, eye = -1, sunDir = -1, sunColor = -1, ambient = -1, fogColor = -1, fogParams = -1,
          fogMode = -1;
    void locate(GLuint program);
    void set(const GlFrame& frame) const;
};

// The six planes of the view volume (a x + b y + c z + d >= 0 inside), from the matrix.
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m);
bool sphereVisible(const std::array<glm::vec4, 6>& planes, glm::vec3 centre, float radius);

// What each drawn instance of a lit mesh or model carries.
struct Instance {
    glm::mat4 model;
    glm::vec3 normal[3]; // inverse transpose of the model's 3 x 3 part, by columns
    glm::vec4 color;
    glm::vec4 emission; // w: 1 for unlit

    static Instance of(const glm::mat4& model, const glm::vec4& color, glm::vec3 emission, bool unlit);
};

// Points the nine attributes of an Instance (model 4, normal 3, colour, emission) from
// location `first` on at the instance buffer, from byte `base`, one per instance.
void bindInstanceAttributes(GLuint buffer, std::uintptr_t base, GLsizei stride, GLuint first);

} // namespace gl
} // namespace talon
