// The interface's plain shapes (panels, bars, buttons, the touch controls) drawn with a
// program of colour alone. ImGui draws them with its font atlas's white texel, and a
// software rasteriser then filters a texel for every pixel of them. Between ImGui::Render
// and the backend's drawing, split() cuts each draw command of the atlas into runs of
// such triangles and the rest; a solid run sits between a callback that switches to the
// plain program and one that gives the backend its own state back.
#pragma once
#include <epoxy/gl.h>

#include <imgui.h>

namespace talon {

class UiSolidRuns {
  public:
    UiSolidRuns() = default;
    ~UiSolidRuns();
    UiSolidRuns(const UiSolidRuns&) = delete;
    UiSolidRuns& operator=(const UiSolidRuns&) = delete;

    void split(ImDrawData& data);
    // Runs shorter than this stay with the atlas: switching costs more than they save.
    static constexpr unsigned kShortestRun = 8; // triangles

  private:
    static void useSolid(const ImDrawList* list, const ImDrawCmd* cmd);
    bool build(GLuint backendProgram);

    GLuint program_ = 0;
    GLint projection_ = -1;
    bool failed_ = false;
    ImVector<ImDrawCmd> out_;
};

} // namespace talon
