// The touch-input layer's per-frame state. It samples its source in the frame's input
// step; pressed and released report exactly once: in frame callbacks in the frame
// the source reported them, and in physics-step callbacks (the behaviours' own and
// the trigger callbacks of the physics step) in the first physics step after that
// report (a frame may run no step, or several).
//
// Held means down at some moment of the frame: a key that goes up in this frame is
// still held in it, so a press and release arriving together read held, pressed and
// released at once (the device back key relies on that).
#pragma once
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSource.h"

namespace talon {

class InputSystem : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Input; }
    InputSystem();
    ~InputSystem() override;

    void setSource(std::unique_ptr<InputSource> source);
    InputSource* source() const { return source_.get(); }
    template <typename S> S* sourceAs() const { return dynamic_cast<S*>(source_.get()); }
    // The scripted source. With no source it becomes the source; over another kind
    // (the desktop's) it is added beside it, so driver commands and the window's own
    // devices both reach the game.
    class ScriptedInputSource& scripted();

    // On-screen controls turn touches into axes, buttons and keys (InputMap::controls).
    // Off by default: the driver and tests script names directly.
    void setTouchControls(bool on) { touchControls_ = on; }
    bool touchControls() const { return touchControls_; }
    // Scenes without play controls (menus, loading screens) hide them while they run.
    void hideTouchControls(bool hide) { controlsHidden_ += hide ? 1 : -1; }
    // The on-screen controls are on and no scene hides them: drawn and working.
    bool touchControlsShown() const { return touchControls_ && controlsHidden_ <= 0; }
    // A scene or panel over the play controls hides them (whether or not they are on).
    bool playControlsHidden() const { return controlsHidden_ > 0; }

    float axis(std::string_view name) const;
    bool button(std::string_view name) const;
    bool buttonDown(std::string_view name) const;
    bool buttonUp(std::string_view name) const;
    bool key(int code) const;
    bool keyDown(int code) const;
    bool keyUp(int code) const;
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Touch i of this frame; a default touch for an index out of range.
    Touch touch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    glm::vec2 pointer() const { return pointer_; }
    void setCursorLocked(bool locked);
    bool cursorLocked() const { return cursorLocked_; }

    // One input step's reports as the sources gave them: what came from the devices
    // and what came from scripts (the driver, tests). With no device source, `device`
    // is empty and the pointer is the script's.
    struct Sample {
        InputReport device;
        InputReport script;
        bool hasDevice = false;
    };
    // Recording: sees every input step's sample before it is applied.
    void setSampleObserver(std::function<void(const Sample&)> observer) { observer_ = std::move(observer); }
    // Replay: the next input step takes this sample instead of asking the sources.
    void replayNext(Sample sample) { replay_ = std::move(sample); }

    void sampleInput() override;
    void fixedStep(float dt) override;

  private:
    struct Edges {
        std::bitset<KeyCode::MaxCode> keysDown, keysUp;
        std::set<std::string, std::less<>> buttonsDown, buttonsUp;
        void clear() {
            keysDown.reset();
            keysUp.reset();
            buttonsDown.clear();
            buttonsUp.clear();
        }
    };
    // Who holds a key or button: the device source, the scripted one, the on-screen controls.
    enum Origin { Device, Script, Screen, OriginCount };
    void applyKey(Origin from, int code, bool down);
    void applyButton(Origin from, const std::string& name, bool down);
    void applyTouchControls();
    void releaseTouchControls();
    bool inFixedStep() const;
    // The edges a physics step reads: they stay until the step that saw them is over.
    const Edges& fixedEdges() const;

    std::unique_ptr<InputSource> source_;
    std::unique_ptr<class ScriptedInputSource> overlay_; // beside a non-scripted source
    std::function<void(const Sample&)> observer_;
    std::optional<Sample> replay_;
    InputReport report_;
    std::bitset<KeyCode::MaxCode> keysNow_;  // down at the end of the report
    std::bitset<KeyCode::MaxCode> keysHeld_; // down at some moment of this frame
    std::bitset<KeyCode::MaxCode> keysBy_[OriginCount];
    std::set<std::string, std::less<>> buttonsBy_[OriginCount];
    std::set<std::string, std::less<>> buttonsNow_, buttonsHeld_;
    Edges frame_; // this frame's edges, for frame callbacks
    // Edges not yet seen by a physics step. mutable: a query in a later step drops
    // the edges an earlier step saw.
    mutable Edges fixed_;
    mutable bool fixedSeen_ = false;   // a physics step has seen fixed_
    mutable double fixedSeenAt_ = 0.0; // the step that saw them, by its fixed time
    std::map<std::string, float, std::less<>> axes_;
    std::vector<Touch> touches_;
    glm::vec2 pointer_{0.0f};
    bool cursorLocked_ = false;
    bool touchControls_ = false;
    int controlsHidden_ = 0;
    // on-screen control state: finger id -> control held by it, joystick origins
    struct Held {
        const void* control;
        glm::vec2 origin;
        glm::vec2 last; // where the finger was last reported
    };
    std::map<int, Held> fingers_;
    std::set<int> controlKeys_;
    std::set<std::string, std::less<>> controlButtons_;
};

} // namespace talon
