// The animation controller component: holds the parameters the game writes and walks
// the controller's states. Evaluated once per frame after all frame and after-update
// callbacks, in scaled time (time scale 0 freezes it), at most one transition per
// frame. Only layer 0 exists; states play their clip and report its name.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace talon {

class Animator : public Behaviour {
    TALON_COMPONENT(Animator)
  public:
    std::string controller; // name of content/animators/<controller>.json
    bool applyRootMotion = false;
    float speed = 1.0f;

    void SetFloat(const std::string& name, float value);
    void SetBool(const std::string& name, bool value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    float GetFloat(const std::string& name) const;
    bool GetBool(const std::string& name) const;
    bool GetTrigger(const std::string& name) const; // still set (not yet consumed)
    // Jumps to a state at once, from its start. False (and a log line) for an unknown state.
    bool Play(const std::string& stateName);

    // Layer 0: the current state, the clip it plays ("" without a controller) and
    // how far it has played (1 = one full length; keeps growing on loops).
    std::string currentStateName() const;
    std::string currentClipName() const;
    float normalizedTime() const;
    bool isInState(std::string_view stateName) const { return currentStateName() == stateName; }
    bool hasController() const;
    // Uses a controller object directly (tests, generated content).
    void setController(std::shared_ptr<const AnimatorController> c);

    // Advances by dt seconds of scaled time: first the current state's time, then at
    // most one transition. The system calls it every frame.
    void evaluate(float dt);

    void awake() override;

  private:
    void ensureController();
    int param(std::string_view name, AnimatorParameterType type) const;
    bool conditionsMet(const AnimatorTransition& t) const;
    void enter(int state);

    std::shared_ptr<const AnimatorController> controller_;
    std::string loadedName_;
    std::vector<float> values_; // floats; bools and triggers as 0 / 1
    int state_ = -1;
    float stateTime_ = 0.0f; // seconds in the current state
    mutable std::vector<std::string> warned_;
};

// Evaluates every live, enabled Animator and ClipAnimation once per frame (after the
// after-update callbacks, before rendering).
class AnimationSystem : public EngineSystem {
  public:
    void endFrame() override;
    void add(Component& c);

  private:
    std::vector<Ref<Component>> items_;
};

} // namespace talon
