/*
 * Merges device, scripted and on-screen input into the state the game queries. sampleInput takes a
 * sample, from a replay or the sources, and feeds its edges through applyKey and applyButton,
 * which track every origin apart. It then builds the axes, touches and pointer, and lets the
 * on-screen controls add to them. Edges are stored twice: frame_ restarts at every sample, while
 * fixed_ lasts until a physics step has seen it. The query methods choose between the two by
 * asking whether a physics step is running.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>

#include "platform/input/InputMap.h"
#include "platform/input/Screen.h"
#include "platform/input/ScriptedInputSource.h"

namespace talon {

namespace {
// Codes index bitsets of MaxCode bits, where an index out of range is undefined behaviour, so
// every entry point tests this first. Code 0 counts as no key.
bool validCode(int code) {
    return code > 0 && code < KeyCode::MaxCode;
}
} // namespace

// Defined here because the header only forward declares ScriptedInputSource, and destroying
// overlay_ needs the complete type.
InputSystem::InputSystem() = default;
InputSystem::~InputSystem() = default;

// The overlay exists only beside a non-scripted source, so it goes when the new source is null or
// itself scripted. References that scripted() returned earlier die with the object they point to.
// The new source is told the current lock state at once.
void InputSystem::setSource(std::unique_ptr<InputSource> source) {
    source_ = std::move(source);
    if (!source_ || dynamic_cast<ScriptedInputSource*>(source_.get())) overlay_.reset();
    if (source_) source_->setCursorLocked(cursorLocked_);
}

ScriptedInputSource& InputSystem::scripted() {
    if (auto* s = sourceAs<ScriptedInputSource>()) return *s;
    if (!source_) {
        setSource(std::make_unique<ScriptedInputSource>());
        return *sourceAs<ScriptedInputSource>();
    }
    if (!overlay_) overlay_ = std::make_unique<ScriptedInputSource>();
    return *overlay_;
}

bool InputSystem::inFixedStep() const {
    Engine* e = Engine::currentOrNull();
    return e && e->time().inFixedStep;
}

// Const, yet it may empty fixed_. Edges go once they were marked as seen and that step is over: a
// step at fixed time 0.02 and its later callbacks share them, and the step at 0.04 starts without
// them. Unseen edges stay, so those of several frames without a step add up for the next one.
const InputSystem::Edges& InputSystem::fixedEdges() const {
    if (fixedSeen_) {
        Engine* e = Engine::currentOrNull();
        if (!e || !e->time().inFixedStep || e->time().fixedTime != fixedSeenAt_) {
            fixed_.clear();
            fixedSeen_ = false;
        }
    }
    return fixed_;
}

// Edges come only from a change in the combined state. If the device and a script both hold a key
// and the script lets go, no keysUp is recorded; it comes when the device releases too. A repeated
// down makes no second edge.
void InputSystem::applyKey(Origin from, int code, bool down) {
    if (!validCode(code)) return;
    keysBy_[from].set(code, down);
    // A key is down while any source holds it: each source's presses count on their own.
    bool any = keysBy_[Device][code] || keysBy_[Script][code] || keysBy_[Screen][code];
    if (any) {
        if (!keysNow_[code]) {
            keysNow_.set(code);
            frame_.keysDown.set(code);
            fixed_.keysDown.set(code);
        }
        // The release branch leaves keysHeld_ alone, so a key that goes down and up within one
        // report still reads as held for the frame.
        keysHeld_.set(code);
    } else if (keysNow_[code]) {
        keysNow_.reset(code);
        frame_.keysUp.set(code);
        fixed_.keysUp.set(code);
    }
}

void InputSystem::applyButton(Origin from, const std::string& name, bool down) {
    if (down)
        buttonsBy_[from].insert(name);
    else
        buttonsBy_[from].erase(name);
    bool any =
        buttonsBy_[Device].count(name) || buttonsBy_[Script].count(name) || buttonsBy_[Screen].count(name);
    if (any) {
        // insert reports true in second only when the name was not yet there, which makes it the
        // press edge; erase below gives the release edge in the same way.
        if (buttonsNow_.insert(name).second) {
            frame_.buttonsDown.insert(name);
            fixed_.buttonsDown.insert(name);
        }
        buttonsHeld_.insert(name);
    } else if (buttonsNow_.erase(name)) {
        frame_.buttonsUp.insert(name);
        fixed_.buttonsUp.insert(name);
    }
}

void InputSystem::sampleInput() {
    frame_.clear();
    fixedEdges(); // drops what the last step saw
    // The frame starts with what was down at the end of the last report; presses in this one are
    // added as they are applied.
    keysHeld_ = keysNow_;
    buttonsHeld_ = buttonsNow_;
    Sample sample;
    // A replayed sample is used once, and the sources are not polled in that step, so whatever
    // they have queued waits for a later one.
    if (replay_) {
        sample = std::move(*replay_);
        replay_.reset();
    } else if (source_) {
        sample.hasDevice = !sourceAs<ScriptedInputSource>();
        source_->poll(sample.hasDevice ? sample.device : sample.script);
        if (overlay_) overlay_->poll(sample.script);
    }
    // The observer must run before sample.device is moved from below. It sees replayed samples as
    // well.
    if (observer_) observer_(sample);
    for (const auto& k : sample.device.keys)
        applyKey(Device, k.code, k.down);
    for (const auto& b : sample.device.buttons)
        applyButton(Device, b.name, b.down);
    for (const auto& k : sample.script.keys)
        applyKey(Script, k.code, k.down);
    for (const auto& b : sample.script.buttons)
        applyButton(Script, b.name, b.down);
    report_ = std::move(sample.device);
    // Later entries win, so a scripted axis overrides the device's.
    report_.axes.insert(report_.axes.end(), sample.script.axes.begin(), sample.script.axes.end());
    // With a device present, the script takes over the pointer only in frames where it also
    // reports a touch.
    if (!sample.hasDevice || !sample.script.touches.empty()) report_.pointer = sample.script.pointer;
    report_.touches.insert(report_.touches.end(), sample.script.touches.begin(), sample.script.touches.end());
    axes_.clear();
    // Look axes carry movement and may exceed 1; others are limited, so a value of 1.7 reads as 1.
    for (const auto& [name, value] : report_.axes)
        axes_[name] = InputMap::isLookAxis(name) ? value : std::clamp(value, -1.0f, 1.0f);
    touches_ = std::move(report_.touches);
    pointer_ = report_.pointer;
    // Runs last because it reads touches_ and writes into axes_, which are both rebuilt above.
    if (touchControlsShown())
        applyTouchControls();
    else
        releaseTouchControls();
}

// Controls that go away while a finger holds them let go, so nothing stays held.
void InputSystem::releaseTouchControls() {
    for (int k : controlKeys_)
        applyKey(Screen, k, false);
    for (const auto& b : controlButtons_)
        applyButton(Screen, b, false);
    controlKeys_.clear();
    controlButtons_.clear();
    // A finger still down has lost its control for good: it must begin a new touch to take one
    // again.
    fingers_.clear();
}

void InputSystem::fixedStep(float) {
    // The physics system may deliver this step's trigger callbacks after this call, so
    // the edges are only marked as seen; the next step or the next sample drops them.
    fixedEdges(); // drops what an earlier step saw
    if (Engine* e = Engine::currentOrNull()) {
        fixedSeen_ = true;
        fixedSeenAt_ = e->time().fixedTime;
    }
}

void InputSystem::applyTouchControls() {
    // Name lookup before :: skips the enumerator Screen of Origin, so this is the Screen class.
    glm::vec2 screen = Screen::size();
    // Drags and the stick count layout pixels, so a larger screen turns and steers alike.
    const float lookScale = InputMap::lookScale / Screen::uiScale(screen);
    std::set<int> keys, tappedKeys;
    std::set<std::string, std::less<>> buttons, tappedButtons;
    std::set<int> began;
    for (const Touch& t : touches_) {
        if (t.phase == TouchPhase::Began) {
            // A control is taken only where a touch begins. A finger that slides onto another
            // control keeps the first, and one that began outside every control never gets one.
            if (const auto* c = InputMap::controlAt(t.position, screen)) {
                fingers_[t.fingerId] = {c, t.position, t.position};
                began.insert(t.fingerId);
            }
        }
        auto it = fingers_.find(t.fingerId);
        if (it == fingers_.end()) continue;
        const auto& c = *static_cast<const InputMap::Control*>(it->second.control);
        bool ending = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        it->second.last = t.position;
        if (c.kind == InputMap::ControlKind::LookPad) {
            // Adds to the movement the sources reported. At a UI scale of 2, a drag of 200 pixels
            // counts as 100 layout pixels. The y part is subtracted because pixels grow downwards.
            axes_[std::string(InputName::MouseX)] += t.deltaPosition.x * lookScale;
            axes_[std::string(InputName::MouseY)] -= t.deltaPosition.y * lookScale;
        }
        if (ending) {
            // A touch that began and ended within one report still pressed its control.
            if (began.count(t.fingerId)) {
                if (c.kind == InputMap::ControlKind::Button) tappedButtons.insert(std::string(c.button));
                if (c.kind == InputMap::ControlKind::Key) tappedKeys.insert(c.code);
            }
            fingers_.erase(it);
        }
    }
    // Every finger still down holds its control, reported this frame or not; a lifted
    // finger releases it in the frame it ends.
    for (const auto& [id, held] : fingers_) {
        const auto& c = *static_cast<const InputMap::Control*>(held.control);
        switch (c.kind) {
        case InputMap::ControlKind::Joystick: {
            // The stick is centred where the finger landed. With a radius of 100 pixels, a finger
            // 50 right and 30 up gives Horizontal 0.5 and Vertical 0.3. The sides are clamped
            // separately, and the result replaces any value a source gave these axes.
            glm::vec2 off = (held.last - held.origin) / InputMap::joystickRadiusOn(screen);
            axes_[std::string(InputName::Horizontal)] = std::clamp(off.x, -1.0f, 1.0f);
            axes_[std::string(InputName::Vertical)] = std::clamp(-off.y, -1.0f, 1.0f);
            break;
        }
        case InputMap::ControlKind::Button:
            buttons.insert(std::string(c.button));
            break;
        case InputMap::ControlKind::Key:
            keys.insert(c.code);
            break;
        case InputMap::ControlKind::LookPad:
            break;
        }
    }
    // Comparing with the last frame's set sends only changes, so a key passed from one finger to
    // another gets no edge.
    for (int k : keys)
        if (!controlKeys_.count(k)) applyKey(Screen, k, true);
    for (int k : controlKeys_)
        if (!keys.count(k)) applyKey(Screen, k, false);
    // A tap sends down and up together, so the key reads pressed, held and released in this frame.
    // It is skipped when another finger holds the key now or one held it in the last frame.
    for (int k : tappedKeys)
        if (!keys.count(k) && !controlKeys_.count(k)) {
            applyKey(Screen, k, true);
            applyKey(Screen, k, false);
        }
    for (const auto& b : buttons)
        if (!controlButtons_.count(b)) applyButton(Screen, b, true);
    for (const auto& b : controlButtons_)
        if (!buttons.count(b)) applyButton(Screen, b, false);
    for (const auto& b : tappedButtons)
        if (!buttons.count(b) && !controlButtons_.count(b)) {
            applyButton(Screen, b, true);
            applyButton(Screen, b, false);
        }
    controlKeys_ = keys;
    controlButtons_ = buttons;
}

float InputSystem::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

bool InputSystem::button(std::string_view name) const {
    return buttonsHeld_.count(name) > 0;
}
bool InputSystem::buttonDown(std::string_view name) const {
    // Inside a physics step the edges come from fixed_, elsewhere from frame_, so one press can be
    // read once by each kind of callback.
    return (inFixedStep() ? fixedEdges() : frame_).buttonsDown.count(name) > 0;
}
bool InputSystem::buttonUp(std::string_view name) const {
    return (inFixedStep() ? fixedEdges() : frame_).buttonsUp.count(name) > 0;
}
bool InputSystem::key(int code) const {
    return validCode(code) && keysHeld_[code];
}
bool InputSystem::keyDown(int code) const {
    return validCode(code) && (inFixedStep() ? fixedEdges() : frame_).keysDown[code];
}
bool InputSystem::keyUp(int code) const {
    return validCode(code) && (inFixedStep() ? fixedEdges() : frame_).keysUp[code];
}

Touch InputSystem::touch(int index) const {
    // The default touch looks like finger 0 beginning at (0, 0), so callers should check
    // touchCount() first.
    if (index < 0 || index >= touchCount()) return Touch{};
    return touches_[static_cast<std::size_t>(index)];
}

void InputSystem::setCursorLocked(bool locked) {
    // Remembered even with no source, so that setSource can pass it on.
    cursorLocked_ = locked;
    if (source_) source_->setCursorLocked(locked);
}

} // namespace talon
