// The desktop input source turning SDL events into the input layer's report.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/input/InputMap.h"
#include "platform/input/Screen.h"
#include "platform/input/sdl/SdlInputSource.h"

using namespace talon;

namespace {

SDL_Event keyEvent(bool down, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event mouseButton(bool down, int button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

struct Source {
    SdlInputSource source;
    InputReport poll() {
        InputReport r;
        source.poll(r);
        return r;
    }
    void send(const SDL_Event& e) { source.handleEvent(e); }
};

float axis(const InputReport& r, std::string_view name) {
    for (const auto& [n, v] : r.axes)
        if (n == name) return v;
    return 0.0f;
}

std::vector<std::pair<std::string, bool>> buttons(const InputReport& r) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& b : r.buttons)
        out.emplace_back(b.name, b.down);
    return out;
}

TEST(SdlInputSourceTest, KeysReportCodesButtonsAndAxes) {
    Source s;
    s.send(keyEvent(true, SDLK_e));
    s.send(keyEvent(true, SDLK_e, true)); // auto-repeat is not a new press
    s.send(keyEvent(true, SDLK_SPACE));
    s.send(keyEvent(true, SDLK_UP));
    InputReport r = s.poll();
    ASSERT_EQ(r.keys.size(), 3u);
    EXPECT_EQ(r.keys[0].code, KeyCode::E);
    EXPECT_EQ(r.keys[1].code, KeyCode::Space);
    EXPECT_EQ(r.keys[2].code, KeyCode::UpArrow);
    EXPECT_EQ(buttons(r), (std::vector<std::pair<std::string, bool>>{{"Jump", true}}));
    EXPECT_EQ(axis(r, "Vertical"), 1.0f);

    // Held keys keep the axis; opposite keys cancel; edges come once.
    s.send(keyEvent(true, SDLK_s));
    r = s.poll();
    EXPECT_TRUE(r.buttons.empty());
    EXPECT_EQ(axis(r, "Vertical"), 0.0f);

    // Down and up between two frames: both edges, in order.
    s.send(keyEvent(true, SDLK_ESCAPE));
    s.send(keyEvent(false, SDLK_ESCAPE));
    s.send(keyEvent(false, SDLK_SPACE));
    r = s.poll();
    ASSERT_EQ(r.keys.size(), 3u);
    EXPECT_EQ(r.keys[0].code, KeyCode::Escape);
    EXPECT_TRUE(r.keys[0].down);
    EXPECT_FALSE(r.keys[1].down);
    EXPECT_EQ(buttons(r), (std::vector<std::pair<std::string, bool>>{{"Jump", false}}));

    // While the inspector types, new presses stay there; releases still arrive.
    s.source.setCaptured(false, true);
    s.send(keyEvent(true, SDLK_p));
    s.send(keyEvent(false, SDLK_e));
    r = s.poll();
    ASSERT_EQ(r.keys.size(), 1u);
    EXPECT_EQ(r.keys[0].code, KeyCode::E);
    EXPECT_FALSE(r.keys[0].down);

    // Losing focus lets go of everything still held.
    s.source.setCaptured(false, false);
    s.source.releaseAll();
    r = s.poll();
    EXPECT_EQ(r.keys.size(), 2u); // Up and S
    EXPECT_EQ(axis(r, "Vertical"), 0.0f);
}

TEST(SdlInputSourceTest, ButtonHeldByTwoKeysUntilBothAreUp) {
    Source s;
    // With the cursor locked the left mouse button is Mouse0, which works Fire1 as
    // Left Ctrl does.
    s.source.setCursorLocked(true);
    s.send(keyEvent(true, SDLK_LCTRL));
    EXPECT_EQ(buttons(s.poll()), (std::vector<std::pair<std::string, bool>>{{"Fire1", true}}));
    s.send(mouseButton(true, SDL_BUTTON_LEFT, 5, 5));
    InputReport r = s.poll();
    ASSERT_EQ(r.keys.size(), 1u);
    EXPECT_EQ(r.keys[0].code, KeyCode::Mouse0);
    EXPECT_TRUE(r.buttons.empty()) << "already held";
    EXPECT_TRUE(r.touches.empty()) << "no pointer to touch with while locked";
    s.send(keyEvent(false, SDLK_LCTRL));
    EXPECT_TRUE(s.poll().buttons.empty()) << "the mouse still holds it";
    s.send(mouseButton(false, SDL_BUTTON_LEFT, 5, 5));
    EXPECT_EQ(buttons(s.poll()), (std::vector<std::pair<std::string, bool>>{{"Fire1", false}}));
    s.source.setCursorLocked(false);
}

TEST(SdlInputSourceTest, MouseAndFingersAreTouches) {
    Screen::setSize(1000, 500);
    Source s;
    // A click quicker than a frame still begins in one frame and ends in the next.
    s.send(mouseButton(true, SDL_BUTTON_LEFT, 100, 200));
    s.send(mouseButton(false, SDL_BUTTON_LEFT, 100, 200));
    InputReport r = s.poll();
    ASSERT_EQ(r.touches.size(), 1u);
    EXPECT_EQ(r.touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(r.touches[0].position, glm::vec2(100, 200));
    r = s.poll();
    ASSERT_EQ(r.touches.size(), 1u);
    EXPECT_EQ(r.touches[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(s.poll().touches.empty());

    // A drag: moved with its delta, then stationary; no look axis without the right button.
    s.send(mouseButton(true, SDL_BUTTON_LEFT, 10, 10));
    s.poll();
    s.send(mouseMotion(30, 5, 20, -5));
    r = s.poll();
    ASSERT_EQ(r.touches.size(), 1u);
    EXPECT_EQ(r.touches[0].phase, TouchPhase::Moved);
    EXPECT_EQ(r.touches[0].deltaPosition, glm::vec2(20, -5));
    EXPECT_EQ(axis(r, "Mouse X"), 0.0f);
    EXPECT_EQ(s.poll().touches[0].phase, TouchPhase::Stationary);
    s.send(mouseButton(false, SDL_BUTTON_LEFT, 30, 5));
    s.poll();

    // Right-button drags look around: x to the right, y upwards.
    s.send(mouseButton(true, SDL_BUTTON_RIGHT, 30, 5));
    s.send(mouseMotion(50, 15, 20, 10));
    r = s.poll();
    EXPECT_FLOAT_EQ(axis(r, "Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(axis(r, "Mouse Y"), -1.0f);
    EXPECT_TRUE(r.touches.empty());
    EXPECT_EQ(axis(s.poll(), "Mouse X"), 0.0f) << "this frame's movement only";

    // Fingers: normalised positions become pixels; each finger keeps its own id.
    s.send(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    s.send(finger(SDL_FINGERDOWN, 78, 0.1f, 0.9f));
    r = s.poll();
    ASSERT_EQ(r.touches.size(), 2u);
    EXPECT_EQ(r.touches[0].position, glm::vec2(500, 250));
    EXPECT_EQ(r.touches[1].position, glm::vec2(100, 450));
    EXPECT_NE(r.touches[0].fingerId, r.touches[1].fingerId);
    EXPECT_NE(r.touches[0].fingerId, SdlInputSource::mouseFinger);
    int first = r.touches[0].fingerId;
    s.send(finger(SDL_FINGERUP, 77, 0.6f, 0.5f));
    r = s.poll();
    ASSERT_EQ(r.touches.size(), 2u);
    auto ended =
        std::find_if(r.touches.begin(), r.touches.end(), [&](const Touch& t) { return t.fingerId == first; });
    ASSERT_NE(ended, r.touches.end());
    EXPECT_EQ(ended->phase, TouchPhase::Ended);
    EXPECT_EQ(ended->position, glm::vec2(600, 250));
    EXPECT_EQ(s.poll().touches.size(), 1u);
    Screen::setSize(1280, 720);
}

} // namespace
