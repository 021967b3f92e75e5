// The desktop's input: keyboard, mouse, touch screen and game controller, turned into
// the input layer's keys, buttons, axes and touches through InputMap.
//
//  - keys report their codes; keys that InputMap binds to a button also work it, and
//    the key axes (W/S, arrows) give "Vertical" / "Horizontal";
//  - the left mouse button is a touch (on-screen controls, UI buttons, the look pad);
//  - mouse motion gives "Mouse X" / "Mouse Y" while the right button is held or the
//    cursor is locked; with the cursor locked the mouse buttons also report their
//    key codes (Mouse0, Mouse1) and through them "Fire1" / "Fire2";
//  - fingers are touches; a tap that ends before the next frame reports its end one
//    frame after its beginning, so it is never lost;
//  - a game controller's left stick steers, its right stick looks, and its buttons
//    report the keys of the matching actions.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/input/InputSource.h"

namespace talon {

class SdlInputSource : public InputSource {
  public:
    SdlInputSource();
    ~SdlInputSource() override;

    // The desktop passes every pumped event; input events are kept for the next poll.
    void handleEvent(const SDL_Event& e);
    // Lets go of every key, button and touch (the window lost focus).
    void releaseAll();
    // While the inspector takes the mouse or keyboard, new presses are not passed on.
    void setCaptured(bool mouse, bool keyboard) {
        mouseCaptured_ = mouse;
        keyboardCaptured_ = keyboard;
    }

    void poll(InputReport& out) override;
    void setCursorLocked(bool locked) override;
    bool cursorLocked() const { return cursorLocked_; }

    // Reserved finger id of the mouse's touch; real fingers count from 1.
    static constexpr int mouseFinger = 0;

  private:
    struct TouchState {
        int id;
        glm::vec2 position;
        glm::vec2 reported;
        bool began = true;
        bool ended = false;
    };
    void keyEdge(int code, bool down);
    void touchDown(int id, glm::vec2 pixel);
    void touchMove(int id, glm::vec2 pixel);
    void touchUp(int id, glm::vec2 pixel);
    int fingerIdOf(SDL_FingerID finger, bool create);
    glm::vec2 screenPixel(float nx, float ny) const;
    void openController(int deviceIndex);

    std::vector<InputReport::KeyEdge> keyEdges_;
    std::vector<InputReport::ButtonEdge> buttonEdges_;
    std::set<int> keysDown_;
    std::set<std::string, std::less<>> buttonsDown_;
    std::vector<TouchState> touches_;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
    glm::vec2 mouse_{0.0f};
    glm::vec2 mouseMotion_{0.0f};
    bool rightHeld_ = false;
    bool cursorLocked_ = false;
    bool mouseCaptured_ = false;
    bool keyboardCaptured_ = false;
    SDL_GameController* controller_ = nullptr;
    SDL_JoystickID controllerId_ = -1;
};

} // namespace talon
