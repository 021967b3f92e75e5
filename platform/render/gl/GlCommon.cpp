/*
 * Gathers what the OpenGL drawing code shares: the values of one frame, shader building, the
 * lighting uniforms, culling and the layout of instance data. GlFrame::of() turns the scene's
 * settings and camera into plain values, and LightingUniforms sends them to a program whose
 * locations were looked up by locate() beforehand. The shade() function in kLighting reads them
 * under the same names, so the names, the fog mode numbers and the packing of fogParams must agree
 * on both sides.
 */
#include "platform/render/gl/GlCommon.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"
#include "platform/render/RenderSettings.h"

namespace talon {

GlFrame GlFrame::of(const RenderSettings& look, const glm::mat4& viewProj, glm::vec3 eye) {
    GlFrame f;
    f.viewProj = viewProj;
    f.eye = eye;
    // Normalising a zero vector would give NaN in each lit colour, so a direction with almost no
    // length becomes straight down.
    f.sunDir =
        glm::length(look.sunDirection) > 1e-6f ? glm::normalize(look.sunDirection) : glm::vec3(0, -1, 0);
    // A negative intensity counts as zero, so the sun cannot take light away.
    f.sun = look.sunColor * std::max(look.sunIntensity, 0.0f);
    f.ambient = look.ambientLight;
    f.fogColor = look.fogColor;
    f.fogParams = glm::vec3(look.fogDensity, look.fogStartDistance, look.fogEndDistance);
    // The enum's order is part of the shader's interface: Linear, Exponential and
    // ExponentialSquared must stay 0, 1 and 2, as shade() compares with those numbers.
    f.fogMode = look.fog ? static_cast<int>(look.fogMode) : -1;
    f.planes = gl::frustumPlanes(viewProj);
    return f;
}

namespace gl {

namespace {

// Joins the parts in the given order into one shader. Returns 0 after logging the compiler's
// message, with the failed shader already deleted.
GLuint compile(GLenum kind, const std::vector<const char*>& parts, const char* what) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, static_cast<GLsizei>(parts.size()), parts.data(), nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(std::string("renderer: the ") + what + " shader does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

GLuint buildProgram(std::initializer_list<const char*> vertexParts, const char* fragment, const char* what) {
    // The braces select the overload that takes two lists; a plain pointer here would call this
    // function again without end.
    return buildProgram(vertexParts, {fragment}, what);
}

GLuint buildProgram(std::initializer_list<const char*> vertexParts,
                    std::initializer_list<const char*> fragmentParts, const char* what) {
    // GLSL wants the version line before any other code, so it is added here and the parts must
    // not bring their own.
    const char* version = "#version 330 core\n";
    std::vector<const char*> vs{version}, fs{version};
    vs.insert(vs.end(), vertexParts.begin(), vertexParts.end());
    fs.insert(fs.end(), fragmentParts.begin(), fragmentParts.end());
    // Both are compiled before either is checked, so one run logs the errors of both.
    GLuint v = compile(GL_VERTEX_SHADER, vs, what), f = compile(GL_FRAGMENT_SHADER, fs, what);
    GLuint p = 0;
    if (v && f) {
        p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetProgramInfoLog(p, sizeof log, nullptr, log);
            Log::error(std::string("renderer: the ") + what + " shader does not link: " + log);
            glDeleteProgram(p);
            p = 0;
        }
    }
    // A shader attached to a linked program is only marked for deletion and goes when the program
    // does; after a failure it is freed here.
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return p;
}

// Light and fog per vertex: the software rasteriser that draws screenshots and the
// benchmark spends its time per pixel, and low-poly shapes look the same either way.
const char* const kLighting = R"(
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uFogParams; // density, start, end
uniform int uFogMode;    // -1 none, 0 linear, 1 exponential, 2 exponential squared
vec3 shade(vec3 c, vec3 normal, vec3 world, vec4 emission) {
    if (emission.w >= 0.5) return c;
    vec3 n = normalize(normal);
    float sun = max(dot(n, -uSunDir), 0.0);
    // More ambient from the sky above than from the ground below.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    c = c * (ambient + uSunColor * sun) + emission.rgb;
    float d = length(world - uEye);
    float f = 0.0;
    if (uFogMode == 0) {
        float span = uFogParams.z - uFogParams.y;
        f = span > 0.0 ? clamp((d - uFogParams.y) / span, 0.0, 1.0) : (d >= uFogParams.z ? 1.0 : 0.0);
    } else if (uFogMode == 1) {
        f = 1.0 - exp(-uFogParams.x * d);
    } else if (uFogMode == 2) {
        float x = uFogParams.x * d;
        f = 1.0 - exp(-x * x);
    }
    return mix(c, uFogColor, clamp(f, 0.0, 1.0));
}
)";

// A name the program does not use gives location -1, which the glUniform calls in set() silently
// ignore, so a shader may use just some of these.
void LightingUniforms::locate(GLuint program) {
    auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    viewProj = at("uViewProj");
    eye = at("uEye");
    sunDir = at("uSunDir");
    sunColor = at("uSunColor");
    ambient = at("uAmbient");
    fogColor = at("uFogColor");
    fogParams = at("uFogParams");
    fogMode = at("uFogMode");
}

// The glUniform calls write to the program in use, so the one given to locate() must be current.
void LightingUniforms::set(const GlFrame& f) const {
    glUniformMatrix4fv(viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    glUniform3fv(eye, 1, glm::value_ptr(f.eye));
    glUniform3fv(sunDir, 1, glm::value_ptr(f.sunDir));
    glUniform3fv(sunColor, 1, glm::value_ptr(f.sun));
    glUniform3fv(ambient, 1, glm::value_ptr(f.ambient));
    glUniform3fv(fogColor, 1, glm::value_ptr(f.fogColor));
    glUniform3fv(fogParams, 1, glm::value_ptr(f.fogParams));
    glUniform1i(fogMode, f.fogMode);
}

std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m) {
    // glm stores columns, so after the transpose t[i] is row i of the matrix. A point is in view
    // when -w <= x <= w, and likewise for y and z, which makes each sum or difference of rows a
    // plane that is positive inside.
    glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                  t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Scaling the normal to length 1 makes the plane's value a distance in world units, which
    // sphereVisible() compares with a radius.
    for (auto& plane : p)
        plane /= glm::length(glm::vec3(plane));
    return p;
}

// Rejects a sphere lying wholly behind one plane: at a signed distance of -3 a radius of 2 is
// hidden and a radius of 4 passes. Near a corner a sphere outside the view can still pass, which
// costs a draw but loses nothing visible.
bool sphereVisible(const std::array<glm::vec4, 6>& planes, glm::vec3 c, float r) {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

Instance Instance::of(const glm::mat4& model, const glm::vec4& color, glm::vec3 emission, bool unlit) {
    Instance inst;
    inst.model = model;
    // The inverse transpose keeps normals at right angles to surfaces under uneven scale: a model
    // stretched by 2 along x shrinks the normal's x by half. The shader restores the length.
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
    for (int c = 0; c < 3; ++c)
        inst.normal[c] = nm[c];
    inst.color = color;
    // The fourth component is the unlit flag: from 0.5 up, shade() returns the base colour without
    // light, emission or fog.
    inst.emission = glm::vec4(emission, unlit ? 1.0f : 0.0f);
    return inst;
}

// Takes nine attribute locations from first on: four for the model matrix, three for the normal
// matrix, then colour and emission. The order must match the shader's inputs, and the base is a
// byte offset into the buffer.
void bindInstanceAttributes(GLuint buffer, std::uintptr_t base, GLsizei stride, GLuint first) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    auto attr = [&](GLuint loc, GLint n, std::size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offset));
        // A divisor of 1 moves to the next value once per instance and not once per vertex.
        glVertexAttribDivisor(loc, 1);
    };
    for (GLuint c = 0; c < 4; ++c)
        attr(first + c, 4, offsetof(Instance, model) + c * sizeof(glm::vec4));
    for (GLuint c = 0; c < 3; ++c)
        attr(first + 4 + c, 3, offsetof(Instance, normal) + c * sizeof(glm::vec3));
    attr(first + 7, 4, offsetof(Instance, color));
    attr(first + 8, 4, offsetof(Instance, emission));
}

} // namespace gl
} // namespace talon
