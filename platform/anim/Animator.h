// The animation controller component: holds the parameters the game writes and walks
// the controller's states. Evaluated once per frame after all frame and after-update
// callbacks, in scaled time (time scale 0 freezes it), at most one transition per
// frame. Only layer 0 exists. States play their clip on the object's model (a
// ModelRenderer on the object or below it), cross-fading on transitions.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

namespace talon {

class ModelRenderer;

// CullCompletely: while the model was out of view the pose is not sampled; the states
// still advance and events still fire.
enum class AnimatorCullingMode { AlwaysAnimate, CullCompletely };

template <> struct EnumNames<AnimatorCullingMode> {
    static constexpr std::array names{"AlwaysAnimate", "CullCompletely"};
};

class Animator : public Behaviour {
    TALON_COMPONENT(Animator)
  public:
    std::string controller; // name of content/animators/<controller>.json
    bool applyRootMotion = false;
    float speed = 1.0f;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;

    void SetFloat(const std::string& name, float value);
    void SetBool(const std::string& name, bool value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    float GetFloat(const std::string& name) const;
    bool GetBool(const std::string& name) const;
    bool GetTrigger(const std::string& name) const; // still set (not yet consumed)
    // Jumps to a state at once, from its start. False (and a log line) for an unknown state.
    bool Play(const std::string& stateName);
    // Fades from the current state into another over the given seconds.
    bool CrossFade(const std::string& stateName, float duration);

    // Layer 0: the current state, the clip it plays ("" without a controller) and
    // how far it has played (1 = one full length; keeps growing on loops).
    std::string currentStateName() const;
    std::string currentClipName() const;
    float normalizedTime() const;
    bool isInState(std::string_view stateName) const { return currentStateName() == stateName; }
    bool hasController() const;
    // Uses a controller object directly (tests, generated content).
    void setController(std::shared_ptr<const AnimatorController> c);
    // The weight of the current state in the pose: below 1 while a cross-fade runs.
    float blendWeight() const;
    // The state being faded out ("" when none).
    std::string fadingStateName() const;
    // The pose of the states at this moment for the model (its rest pose where the
    // clips leave nodes alone, or where the model lacks a state's clip).
    void samplePose(const class Model& model, Pose& pose) const;
    // Called with an event's name each time play passes it.
    void addEventListener(std::function<void(const std::string&)> listener);

    // Advances by dt seconds of scaled time: first the current state's time, then at
    // most one transition. The system calls it every frame.
    void evaluate(float dt);

    void awake() override;

  private:
    void ensureController();
    int param(std::string_view name, AnimatorParameterType type) const;
    bool conditionsMet(const AnimatorTransition& t) const;
    void enter(int state, float fade = 0.0f);
    void fireEvents(const AnimatorState& st, float from, float to);
    void poseModel();
    void moveRoot(const class Model& model, Pose& pose);

    std::shared_ptr<const AnimatorController> controller_;
    std::string loadedName_;
    std::vector<float> values_; // floats; bools and triggers as 0 / 1
    int state_ = -1;
    float stateTime_ = 0.0f; // seconds in the current state
    int fading_ = -1;        // the state faded out, or -1
    float fadingTime_ = 0.0f, fadeElapsed_ = 0.0f, fadeDuration_ = 0.0f;
    Ref<ModelRenderer> renderer_;
    Pose pose_;
    glm::vec3 lastRoot_{0.0f};
    bool haveRoot_ = false;
    std::vector<std::function<void(const std::string&)>> listeners_;
    mutable std::vector<std::string> warned_;
};

// Evaluates every live, enabled Animator and ClipAnimation once per frame (after the
// after-update callbacks, before rendering).
class AnimationSystem : public EngineSystem {
  public:
    Phase phase() const override { return Phase::Animation; }
    void endFrame() override;
    void add(Component& c);

  private:
    std::vector<Ref<Component>> items_;
};

} // namespace talon
