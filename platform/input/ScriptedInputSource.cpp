/*
 * Queues scripted actions as whole reports, one per coming frame, and hands them out one at a
 * time. The action methods write into the report for the next frame or the one after, and poll
 * removes the front one, which moves the rest a frame closer. Axis values and the pointer live
 * outside the queue and are added at each poll.
 */
#include "platform/input/ScriptedInputSource.h"

#include "platform/input/InputMap.h"

namespace talon {

// Fills the gap with empty reports, so frame(1) on an empty queue creates two.
InputReport& ScriptedInputSource::frame(std::size_t ahead) {
    while (pending_.size() <= ahead)
        pending_.emplace_back();
    return pending_[ahead];
}

// A down or up holds from the next frame on: it cancels what an earlier tap left
// queued for the frames after.
void ScriptedInputSource::dropLaterEdges(int code) {
    // Starts at 1 because edges already in the next frame's report stay and simply come before the
    // new one. After keyTap then keyDown, the queued up in report 1 is removed and the key stays
    // down.
    for (std::size_t i = 1; i < pending_.size(); ++i)
        std::erase_if(pending_[i].keys, [code](const InputReport::KeyEdge& e) { return e.code == code; });
}
void ScriptedInputSource::dropLaterEdges(std::string_view button) {
    for (std::size_t i = 1; i < pending_.size(); ++i)
        std::erase_if(pending_[i].buttons,
                      [button](const InputReport::ButtonEdge& e) { return e.name == button; });
}

void ScriptedInputSource::keyDown(int code) {
    dropLaterEdges(code);
    frame(0).keys.push_back({code, true});
}
void ScriptedInputSource::keyUp(int code) {
    dropLaterEdges(code);
    frame(0).keys.push_back({code, false});
}
void ScriptedInputSource::keyTap(int code) {
    // A tap does not clear later edges. Two taps of a key before one poll put two downs in one
    // report and two ups in the next, which the input system reads as a single press.
    frame(0).keys.push_back({code, true});
    frame(1).keys.push_back({code, false});
}
void ScriptedInputSource::keyPress(int code) {
    frame(0).keys.push_back({code, true});
    frame(0).keys.push_back({code, false});
}

void ScriptedInputSource::buttonDown(std::string_view name) {
    dropLaterEdges(name);
    frame(0).buttons.push_back({std::string(name), true});
}
void ScriptedInputSource::buttonUp(std::string_view name) {
    dropLaterEdges(name);
    frame(0).buttons.push_back({std::string(name), false});
}
void ScriptedInputSource::buttonTap(std::string_view name) {
    frame(0).buttons.push_back({std::string(name), true});
    frame(1).buttons.push_back({std::string(name), false});
}
void ScriptedInputSource::buttonPress(std::string_view name) {
    frame(0).buttons.push_back({std::string(name), true});
    frame(0).buttons.push_back({std::string(name), false});
}

void ScriptedInputSource::setAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end())
        axes_.emplace(std::string(name), value);
    else
        it->second = value;
}

void ScriptedInputSource::touch(glm::vec2 pixel, TouchPhase phase, int fingerId) {
    Touch t;
    t.fingerId = fingerId;
    t.position = pixel;
    // Each finger moves from where that finger was last, not from another finger.
    auto last = fingers_.find(fingerId);
    // A finger that began at (100, 100) and moves to (130, 90) reports a delta of (30, -10). A
    // move from an unknown finger reports no movement.
    bool follows = phase != TouchPhase::Began && last != fingers_.end();
    t.deltaPosition = follows ? pixel - last->second : glm::vec2(0.0f);
    t.phase = phase;
    frame(0).touches.push_back(t);
    // Forgetting a lifted finger keeps its old position out of the next touch with that id.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled)
        fingers_.erase(fingerId);
    else
        fingers_[fingerId] = pixel;
    pointer_ = pixel;
}

// Leaves fingers_ alone, since both ends of the tap are at the same pixel and need no delta.
void ScriptedInputSource::touchTap(glm::vec2 pixel, int fingerId) {
    Touch t;
    t.fingerId = fingerId;
    t.position = pixel;
    t.phase = TouchPhase::Began;
    frame(0).touches.push_back(t);
    t.phase = TouchPhase::Ended;
    frame(1).touches.push_back(t);
    pointer_ = pixel;
}

bool ScriptedInputSource::key(int code, std::string_view action) {
    if (action == "down")
        keyDown(code);
    else if (action == "up")
        keyUp(code);
    else if (action == "tap")
        keyTap(code);
    else if (action == "press")
        keyPress(code);
    else
        return false;
    return true;
}

bool ScriptedInputSource::button(std::string_view name, std::string_view action) {
    if (action == "down")
        buttonDown(name);
    else if (action == "up")
        buttonUp(name);
    else if (action == "tap")
        buttonTap(name);
    else if (action == "press")
        buttonPress(name);
    else
        return false;
    return true;
}

// An unknown word leaves phase unwritten, so callers must test the result before using it.
bool ScriptedInputSource::parsePhase(std::string_view word, TouchPhase& phase) {
    if (word == "began")
        phase = TouchPhase::Began;
    else if (word == "moved")
        phase = TouchPhase::Moved;
    else if (word == "stationary")
        phase = TouchPhase::Stationary;
    else if (word == "ended")
        phase = TouchPhase::Ended;
    else if (word == "canceled" || word == "cancelled")
        phase = TouchPhase::Canceled;
    else
        return false;
    return true;
}

bool ScriptedInputSource::touch(glm::vec2 pixel, std::string_view phase, int fingerId) {
    TouchPhase p;
    if (!parsePhase(phase, p)) return false;
    touch(pixel, p, fingerId);
    return true;
}

void ScriptedInputSource::poll(InputReport& out) {
    if (!pending_.empty()) {
        // This replaces the whole report, so the axes and pointer have to be filled in afterwards.
        out = std::move(pending_.front());
        pending_.pop_front();
    }
    for (auto& [name, value] : axes_) {
        // Zero axes are left out, as an unlisted axis reads 0. A look axis is cleared once
        // reported, so setAxis with 5 turns the view for one frame only.
        if (value != 0.0f) out.axes.emplace_back(name, value);
        if (InputMap::isLookAxis(name)) value = 0.0f;
    }
    out.pointer = pointer_;
}

} // namespace talon
