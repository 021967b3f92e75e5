/*
 * Gathers SDL events between frames and turns them into one report per poll. handleEvent sorts
 * them into edges, which queue in order, and state (held codes, touches, summed mouse motion),
 * which poll samples. Key codes from the keyboard, the locked mouse and the controller all pass
 * through keyEdge, which drops repeats and derives button edges from InputMap. poll hands over the
 * queues, builds the axes from keys, mouse and sticks, and moves each touch on through its phases.
 */
#include "platform/input/sdl/SdlInputSource.h"

#include <algorithm>
#include <cmath>

#include "platform/input/InputMap.h"
#include "platform/input/Screen.h"

namespace talon {

namespace {

// Controller buttons report the keys of the actions they stand for.
struct PadKey {
    SDL_GameControllerButton button;
    int code;
};
// keyEdge gets these codes for presses and releases alike, and a button without a row is ignored.
// Unplugging the controller walks the same table, so a new row is released there without further
// code.
constexpr PadKey padKeys[] = {
    {SDL_CONTROLLER_BUTTON_A, KeyCode::Space},         // take off
    {SDL_CONTROLLER_BUTTON_X, KeyCode::LeftControl},   // attack
    {SDL_CONTROLLER_BUTTON_Y, KeyCode::LeftAlt},       // second attack
    {SDL_CONTROLLER_BUTTON_B, KeyCode::E},             // eat
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyCode::P},  // pick up
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyCode::F}, // drop
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KeyCode::D},     // drink
    {SDL_CONTROLLER_BUTTON_DPAD_UP, KeyCode::U},       // climb
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KeyCode::N},     // descend
    {SDL_CONTROLLER_BUTTON_BACK, KeyCode::Escape},
    {SDL_CONTROLLER_BUTTON_START, KeyCode::Escape},
};

constexpr float stickDeadZone = 0.2f;
// Look axis units per frame at full right-stick deflection (a fast mouse drag).
constexpr float stickLookRate = 2.0f;

// The raw range is -32768 to 32767, so full negative deflection divides to slightly below -1 and
// needs the clamp. A raw 19660 is about 0.6 and gives (0.6 - 0.2) / 0.8 = 0.5; copysign puts the
// sign back.
float stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    v = std::clamp(v, -1.0f, 1.0f);
    if (std::abs(v) < stickDeadZone) return 0.0f;
    // Rescale so the value starts from 0 at the dead zone's edge.
    return std::copysign((std::abs(v) - stickDeadZone) / (1.0f - stickDeadZone), v);
}

// Sources that feed the same axis do not add up: the larger magnitude wins, so a key at 1 and a
// stick at 0.5 give 1, not 1.5. On a tie the earlier source stays.
void addAxis(std::map<std::string, float, std::less<>>& axes, std::string_view name, float value) {
    auto it = axes.find(name);
    if (it == axes.end())
        axes.emplace(std::string(name), value);
    else if (std::abs(value) > std::abs(it->second))
        it->second = value;
}

} // namespace

// Takes the first controller that opens. If SDL also sends an added event for it, openController
// ignores that because controller_ is already set.
SdlInputSource::SdlInputSource() {
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
        if (SDL_IsGameController(i)) openController(i);
}

SdlInputSource::~SdlInputSource() {
    if (cursorLocked_) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (controller_) SDL_GameControllerClose(controller_);
}

// The device index is only a position in SDL's current list. Button and removal events carry the
// instance id instead, so that is what is kept for matching them.
void SdlInputSource::openController(int deviceIndex) {
    if (controller_) return;
    controller_ = SDL_GameControllerOpen(deviceIndex);
    if (controller_) controllerId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
}

// SDL gives finger positions as fractions of the window, so 0.5 on a screen 1920 wide becomes
// pixel 960, the same unit the mouse uses.
glm::vec2 SdlInputSource::screenPixel(float nx, float ny) const {
    return {nx * static_cast<float>(Screen::width()), ny * static_cast<float>(Screen::height())};
}

// keysDown_ decides what counts as a change: a press of a held code or a release of one that is
// not held queues nothing. Callers may therefore send releases without checking first.
void SdlInputSource::keyEdge(int code, bool down) {
    if (code == KeyCode::None || code >= KeyCode::MaxCode) return;
    if (down) {
        if (!keysDown_.insert(code).second) return;
    } else if (!keysDown_.erase(code)) {
        return;
    }
    keyEdges_.push_back({code, down});
    // A button is held while at least one of its codes is. With two codes pressed one after the
    // other, the first press gives the down edge and only the second release gives the up edge.
    for (const InputMap::Button& b : InputMap::buttons()) {
        if (std::find(b.codes.begin(), b.codes.end(), code) == b.codes.end()) continue;
        bool held = false;
        for (int c : b.codes)
            held = held || (c != KeyCode::None && keysDown_.count(c));
        bool was = buttonsDown_.count(b.name) > 0;
        if (held == was) continue;
        // held differs from was here, so in the erasing branch the name is in the set and find
        // cannot return end().
        if (held)
            buttonsDown_.emplace(b.name);
        else
            buttonsDown_.erase(buttonsDown_.find(b.name));
        buttonEdges_.push_back({std::string(b.name), held});
    }
}

// Dropping an older entry first keeps at most one touch per id. position and reported start out
// equal, so the first delta counts from the press.
void SdlInputSource::touchDown(int id, glm::vec2 pixel) {
    touches_.erase(
        std::remove_if(touches_.begin(), touches_.end(), [id](const TouchState& t) { return t.id == id; }),
        touches_.end());
    touches_.push_back({id, pixel, pixel});
}

void SdlInputSource::touchMove(int id, glm::vec2 pixel) {
    for (TouchState& t : touches_)
        if (t.id == id && !t.ended) t.position = pixel;
}

// The entry is only marked, because poll still has to report its end. Once marked, later moves
// leave its final position alone.
void SdlInputSource::touchUp(int id, glm::vec2 pixel) {
    for (TouchState& t : touches_)
        if (t.id == id && !t.ended) {
            t.position = pixel;
            t.ended = true;
        }
}

// Maps SDL's finger ids to small numbers. After 1000000 the count returns to 1, not 0, which
// belongs to the mouse. Without create, an unknown finger gives -1, so moves and lifts of a press
// that was not taken are ignored.
int SdlInputSource::fingerIdOf(SDL_FingerID finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    int id = nextFinger_++;
    if (nextFinger_ > 1000000) nextFinger_ = 1;
    fingers_[finger] = id;
    return id;
}

void SdlInputSource::handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) break;
        bool down = e.type == SDL_KEYDOWN;
        // Only presses are held back during capture. Releases still pass, so a key that was down
        // when capture began does not stay held.
        if (down && keyboardCaptured_) break;
        keyEdge(InputMap::codeOfHostKey(SDL_GetKeyName(e.key.keysym.sym)), down);
        break;
    }
    case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches. The finger events cover those already, so
        // taking both would report each touch twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        mouse_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        // Several motion events can arrive before one poll, so they are summed: 3 and then 4
        // pixels count as 7.
        if (cursorLocked_ || rightHeld_) mouseMotion_ += glm::vec2(e.motion.xrel, e.motion.yrel);
        if (!cursorLocked_) touchMove(mouseFinger, mouse_);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (down && mouseCaptured_) break;
        glm::vec2 at(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (!cursorLocked_) mouse_ = at;
        if (e.button.button == SDL_BUTTON_RIGHT) rightHeld_ = down;
        if (cursorLocked_) {
            // No pointer to touch with: the buttons are the attack buttons.
            int code = e.button.button == SDL_BUTTON_LEFT    ? KeyCode::Mouse0
                       : e.button.button == SDL_BUTTON_RIGHT ? KeyCode::Mouse1
                                                             : KeyCode::Mouse2;
            keyEdge(code, down);
        } else if (e.button.button == SDL_BUTTON_LEFT) {
            if (down)
                touchDown(mouseFinger, at);
            else
                touchUp(mouseFinger, at);
        }
        break;
    }
    case SDL_FINGERDOWN:
        if (mouseCaptured_) break;
        touchDown(fingerIdOf(e.tfinger.fingerId, true), screenPixel(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERMOTION:
        if (int id = fingerIdOf(e.tfinger.fingerId, false); id >= 0)
            touchMove(id, screenPixel(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERUP:
        if (int id = fingerIdOf(e.tfinger.fingerId, false); id >= 0) {
            touchUp(id, screenPixel(e.tfinger.x, e.tfinger.y));
            // Forgetting the mapping gives the next press a fresh id even if SDL reuses its own.
            // The touch entry itself stays until poll has reported the end.
            fingers_.erase(e.tfinger.fingerId);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // In this event which is a device index; in the removal and button events it is an
        // instance id.
        openController(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (controller_ && e.cdevice.which == controllerId_) {
            // No button events will come from a controller that is gone, so its keys are let go
            // here. keyEdge skips those that were not held.
            for (const PadKey& k : padKeys)
                keyEdge(k.code, false);
            SDL_GameControllerClose(controller_);
            controller_ = nullptr;
            controllerId_ = -1;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (e.cbutton.which != controllerId_) break;
        for (const PadKey& k : padKeys)
            if (k.button == e.cbutton.button) keyEdge(k.code, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    default:
        break;
    }
}

void SdlInputSource::releaseAll() {
    // keyEdge erases from keysDown_, so the loop runs over a copy. The releases are queued like
    // ordinary ones and reach the next poll.
    std::vector<int> held(keysDown_.begin(), keysDown_.end());
    for (int code : held)
        keyEdge(code, false);
    for (TouchState& t : touches_)
        t.ended = true;
    fingers_.clear();
    rightHeld_ = false;
}

void SdlInputSource::poll(InputReport& out) {
    out.keys = std::move(keyEdges_);
    out.buttons = std::move(buttonEdges_);
    // A moved-from vector has no guaranteed content, so both queues are emptied explicitly before
    // new edges arrive.
    keyEdges_.clear();
    buttonEdges_.clear();

    std::map<std::string, float, std::less<>> axes;
    for (const InputMap::KeyAxis& a : InputMap::keyAxes()) {
        auto held = [&](const std::array<int, 2>& codes) {
            for (int c : codes)
                if (c != KeyCode::None && keysDown_.count(c)) return true;
            return false;
        };
        // Opposite keys held together cancel to 0 and add no entry.
        float v = (held(a.positive) ? 1.0f : 0.0f) - (held(a.negative) ? 1.0f : 0.0f);
        if (v != 0.0f) addAxis(axes, a.name, v);
    }
    for (const InputMap::PointerAxis& p : InputMap::pointerAxes()) {
        // SDL's y grows downwards, so it is negated to make upward motion positive. The stick's y
        // axis is turned round below for the same reason.
        float pixels = p.component == 0 ? mouseMotion_.x : -mouseMotion_.y;
        if (pixels != 0.0f) addAxis(axes, p.name, pixels * p.scale);
    }
    mouseMotion_ = glm::vec2(0.0f);
    if (controller_) {
        addAxis(axes, InputName::Horizontal, stick(controller_, SDL_CONTROLLER_AXIS_LEFTX));
        addAxis(axes, InputName::Vertical, -stick(controller_, SDL_CONTROLLER_AXIS_LEFTY));
        addAxis(axes, InputName::MouseX, stick(controller_, SDL_CONTROLLER_AXIS_RIGHTX) * stickLookRate);
        addAxis(axes, InputName::MouseY, -stick(controller_, SDL_CONTROLLER_AXIS_RIGHTY) * stickLookRate);
    }
    for (auto& [name, value] : axes)
        if (value != 0.0f) out.axes.emplace_back(name, value);

    glm::vec2 pointer = mouse_;
    for (TouchState& t : touches_) {
        Touch touch;
        touch.fingerId = t.id;
        touch.position = t.position;
        // A new touch reports Began even if it has already moved or ended; its end waits for the
        // next poll. Ended goes before Moved, and the last movement still travels in
        // deltaPosition.
        if (t.began) {
            touch.phase = TouchPhase::Began;
        } else {
            touch.deltaPosition = t.position - t.reported;
            touch.phase = t.ended                                  ? TouchPhase::Ended
                          : touch.deltaPosition != glm::vec2(0.0f) ? TouchPhase::Moved
                                                                   : TouchPhase::Stationary;
        }
        if (t.id != mouseFinger) pointer = t.position;
        t.reported = t.position;
        out.touches.push_back(touch);
    }
    // Ended touches are gone after their report; those that began report their end next time.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const TouchState& t) { return !t.began && t.ended; }),
                   touches_.end());
    // This must follow the erase. Clearing began earlier would drop a tap that started and ended
    // between two polls before its end was reported.
    for (TouchState& t : touches_)
        t.began = false;
    out.pointer = pointer;
}

void SdlInputSource::setCursorLocked(bool locked) {
    if (locked == cursorLocked_) return;
    cursorLocked_ = locked;
    // Without SDL's video (tests of the source alone) there is no mouse to lock, and
    // SDL dereferences its missing video device.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    // Motion no longer moves the mouse's touch once the cursor is locked, so a touch in progress
    // ends at the last known position.
    if (locked) touchUp(mouseFinger, mouse_);
}

} // namespace talon
