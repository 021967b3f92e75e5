/*
 * Cuts ImGui's finished draw commands so that long stretches of untextured triangles go to a
 * program of vertex colour alone. split puts a pair of callbacks around each stretch; later, while
 * the backend draws, useSolid answers the first of the pair and builds the plain program on first
 * use. Once build has failed, failed_ makes later calls of split leave the draw data as it came.
 */
#include "platform/render/gl/UiSolidRuns.h"

#include <cstdio>
#include <string>

#include "platform/render/gl/GlCommon.h"

namespace talon {

UiSolidRuns::~UiSolidRuns() {
    // Needs the GL context still current; if no program was built, no GL call is made.
    if (program_) glDeleteProgram(program_);
}

void UiSolidRuns::split(ImDrawData& data) {
    const ImFontAtlas* fonts = ImGui::GetIO().Fonts;
    const ImTextureID atlas = fonts->TexID;
    const ImVec2 white = fonts->TexUvWhitePixel;
    if (failed_) return;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImDrawList& list = *data.CmdLists[n];
        out_.resize(0);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // ElemCount counts indices, so the limit of 8 triangles is 24 indices. Callbacks,
            // other textures and shorter commands are copied unchanged and in their place, which
            // keeps the drawing order.
            if (cmd.UserCallback || cmd.TextureId != atlas || cmd.ElemCount < 3 * kShortestRun) {
                out_.push_back(cmd);
                continue;
            }
            const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
            auto solid = [&](unsigned t) {
                for (unsigned k = 0; k < 3; ++k) {
                    const ImVec2& uv = vtx[idx[3 * t + k]].uv;
                    if (uv.x != white.x || uv.y != white.y) return false;
                }
                return true;
            };
            const unsigned triangles = cmd.ElemCount / 3;
            unsigned from = 0; // the first triangle not yet in out_
            for (unsigned t = 0; t < triangles;) {
                unsigned end = t;
                while (end < triangles && solid(end))
                    ++end;
                if (end - t < kShortestRun) {
                    // Triangle end is textured or past the last one, so the search resumes behind
                    // it. from stays put, which leaves the short run inside the next atlas part.
                    t = end + 1;
                    continue;
                }
                auto part = [&](unsigned first, unsigned last) {
                    ImDrawCmd c = cmd;
                    c.IdxOffset = cmd.IdxOffset + 3 * first;
                    c.ElemCount = 3 * (last - first);
                    out_.push_back(c);
                };
                if (t > from) part(from, t);
                // Of 30 triangles with 10 to 19 solid, the command becomes 0 to 9, useSolid, 10 to
                // 19, the reset, and then 20 to 29 from the remainder below.
                ImDrawCmd call = cmd;
                call.UserCallback = &UiSolidRuns::useSolid;
                call.UserCallbackData = this;
                call.ElemCount = 0;
                out_.push_back(call);
                part(t, end);
                call.UserCallback = ImDrawCallback_ResetRenderState;
                call.UserCallbackData = nullptr;
                out_.push_back(call);
                from = t = end;
            }
            if (from < triangles) {
                ImDrawCmd c = cmd;
                c.IdxOffset = cmd.IdxOffset + 3 * from;
                c.ElemCount = 3 * (triangles - from);
                out_.push_back(c);
            }
        }
        list.CmdBuffer.swap(out_);
    }
}

// Called by the backend with its program in use: the plain program takes over its
// projection and its vertex layout.
void UiSolidRuns::useSolid(const ImDrawList*, const ImDrawCmd* cmd) {
    auto* self = static_cast<UiSolidRuns*>(cmd->UserCallbackData);
    GLint backend = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &backend);
    // Returning here leaves the backend's program in use, so the run is still drawn, with the
    // atlas.
    if (backend == 0 || (!self->program_ && !self->build(static_cast<GLuint>(backend)))) return;
    GLfloat projection[16];
    // A uniform belongs to one program, so the matrix is copied at each switch. glUniformMatrix4fv
    // writes to the program in use, hence glUseProgram before it.
    glGetUniformfv(static_cast<GLuint>(backend),
                   glGetUniformLocation(static_cast<GLuint>(backend), "ProjMtx"), projection);
    glUseProgram(self->program_);
    glUniformMatrix4fv(self->projection_, 1, GL_FALSE, projection);
}

bool UiSolidRuns::build(GLuint backend) {
    // The vertex arrays are set up for the backend's attribute locations; giving the plain program
    // the same numbers lets it read them as they are.
    GLint position = glGetAttribLocation(backend, "Position"), colour = glGetAttribLocation(backend, "Color");
    if (position < 0 || colour < 0) {
        failed_ = true;
        return false;
    }
    char vertex[400];
    std::snprintf(vertex, sizeof vertex,
                  "uniform mat4 ProjMtx;\n"
                  "layout(location = %d) in vec2 Position;\n"
                  "layout(location = %d) in vec4 Color;\n"
                  "out vec4 Frag_Color;\n"
                  "void main() {\n"
                  "    Frag_Color = Color;\n"
                  "    gl_Position = ProjMtx * vec4(Position.xy, 0, 1);\n"
                  "}\n",
                  position, colour);
    program_ = gl::buildProgram({vertex},
                                "in vec4 Frag_Color;\n"
                                "out vec4 Out_Color;\n"
                                "void main() { Out_Color = Frag_Color; }\n",
                                "interface");
    if (!program_) {
        failed_ = true;
        return false;
    }
    projection_ = glGetUniformLocation(program_, "ProjMtx");
    return true;
}

} // namespace talon
