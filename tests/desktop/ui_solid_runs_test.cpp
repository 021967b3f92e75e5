// Splitting the interface's draw commands into plain-colour runs and the rest: every
// triangle still drawn once and in order, the plain runs between the two callbacks,
// and only triangles of the atlas's white texel in them. Needs no window.
#include <gtest/gtest.h>

#include <imgui.h>

#include <vector>

#include "platform/render/gl/UiSolidRuns.h"

using namespace talon;

namespace {

// An ImGui context with a frame already begun, so a test can draw at once; it must call
// ImGui::Render itself before it reads the draw data, which stays valid only while this object
// lives.
struct Frame {
    Frame() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(640, 480);
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // ImGui needs a built font atlas before NewFrame, and with no renderer backend this call
        // is what builds it; the pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.Fonts->SetTexID(atlas);
        ImGui::NewFrame();
    }
    ~Frame() { ImGui::DestroyContext(); }
    ImTextureID atlas = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(7));
};

// Tells whether triangle t of a command has all three corners on the atlas's white pixel. Indices
// count from the command's VtxOffset, so both offsets go in. The exact comparison holds because
// ImGui copies that same value into plain shapes.
bool white(const ImDrawList& list, const ImDrawCmd& cmd, unsigned t) {
    const ImVec2 w = ImGui::GetIO().Fonts->TexUvWhitePixel;
    for (unsigned k = 0; k < 3; ++k) {
        const ImVec2& uv =
            list.VtxBuffer[static_cast<int>(cmd.VtxOffset +
                                            list.IdxBuffer[static_cast<int>(cmd.IdxOffset + 3 * t + k)])]
                .uv;
        if (uv.x != w.x || uv.y != w.y) return false;
    }
    return true;
}

} // namespace

TEST(UiSolidRuns, PlainShapesGoBetweenTheCallbacksAndEveryTriangleStaysInOrder) {
    Frame frame;
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    ImTextureID picture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(9));
    list.AddCircleFilled(ImVec2(100, 100), 60, IM_COL32(200, 40, 40, 230), 32);
    list.AddText(ImVec2(20, 200), IM_COL32_WHITE, "Strike the bear from the air");
    list.AddRectFilled(ImVec2(10, 10), ImVec2(30, 30), IM_COL32(0, 0, 0, 128)); // too short a run
    list.AddText(ImVec2(20, 240), IM_COL32_WHITE, "Climb");
    list.AddImage(picture, ImVec2(300, 300), ImVec2(400, 400));
    list.AddCircleFilled(ImVec2(500, 100), 40, IM_COL32(40, 200, 40, 255), 24);
    ImGui::Render();
    ImDrawData& data = *ImGui::GetDrawData();
    ASSERT_EQ(data.CmdListsCount, 1);
    ImDrawList& drawn = *data.CmdLists[0];

    // The triangles before: (texture, first index, vertex offset) one by one.
    struct Tri {
        ImTextureID texture;
        unsigned first, vtx;
        bool operator==(const Tri& o) const {
            return texture == o.texture && first == o.first && vtx == o.vtx;
        }
    };
    // Taken before the split, which rewrites this same command list in place.
    std::vector<Tri> before;
    for (const ImDrawCmd& c : drawn.CmdBuffer)
        for (unsigned t = 0; t < c.ElemCount / 3; ++t)
            before.push_back({c.TextureId, c.IdxOffset + 3 * t, c.VtxOffset});

    UiSolidRuns runs;
    runs.split(data);
    std::vector<Tri> after;
    bool plain = false;
    int plainRuns = 0, plainTriangles = 0, shortPlain = 0;
    for (const ImDrawCmd& c : drawn.CmdBuffer) {
        // The reset is a marker value and not null, so it has to be told apart before the general
        // callback test below.
        if (c.UserCallback == ImDrawCallback_ResetRenderState) {
            EXPECT_TRUE(plain) << "a reset closes a plain run";
            plain = false;
            continue;
        }
        if (c.UserCallback) {
            EXPECT_FALSE(plain) << "plain runs do not nest";
            plain = true;
            ++plainRuns;
            continue;
        }
        unsigned whiteRun = 0;
        for (unsigned t = 0; t < c.ElemCount / 3; ++t) {
            after.push_back({c.TextureId, c.IdxOffset + 3 * t, c.VtxOffset});
            bool w = c.TextureId == frame.atlas && white(drawn, c, t);
            if (plain) {
                EXPECT_TRUE(w) << "only the white texel's triangles in a plain run";
                ++plainTriangles;
            }
            // Any other triangle starts the count again, so only an unbroken row of plain
            // triangles can reach kShortestRun.
            whiteRun = w ? whiteRun + 1 : 0;
            if (!plain && whiteRun >= UiSolidRuns::kShortestRun) ++shortPlain;
        }
    }
    // The second disc is the last thing drawn, so its run reaches the end of the list and has to
    // be closed there too.
    EXPECT_FALSE(plain) << "the last plain run is closed";
    EXPECT_EQ(after, before) << "every triangle once, in the order it was drawn";
    EXPECT_EQ(plainRuns, 2) << "the two discs";
    // A disc of n corners takes at least n - 2 triangles, here 30 + 22 = 52, so 48 is passed even
    // without the extra triangles of smoothed edges.
    EXPECT_GT(plainTriangles, 2 * 24);
    EXPECT_EQ(shortPlain, 0) << "no long run of plain triangles left with the atlas";
}
