// The animation controller component: holds the parameters the game writes and walks
// the controller's layers, each a state machine of its own. Evaluated once per frame
// after all frame and after-update callbacks, in scaled time (time scale 0 freezes it),
// at most one transition per layer and frame; every layer sees the parameters as the
// frame found them, so one trigger can move several layers at once. States play their
// clip on the object's model (a ModelRenderer on the object or below it), cross-fading
// on transitions; the layers above the base blend over it by weight and mask.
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

class Animator final : public Behaviour {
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
    // Jumps to a state at once, from its start: on the given layer, or (layer -1) on the
    // first layer that has a state of that name. False (and a log line) when none has.
    bool Play(const std::string& stateName, int layer = -1);
    // Fades from a layer's current state into another over the given seconds.
    bool CrossFade(const std::string& stateName, float duration, int layer = -1);

    // Layers: 0 is the base; -1 for an unknown name. Weights run from 0 to 1 (the base
    // layer's stays 1); a layer of weight 0 still advances but moves nothing.
    int layerCount() const;
    int GetLayerIndex(const std::string& layerName) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // A layer's current state, the clip it plays ("" without a controller) and how far
    // it has played (1 = one full length; keeps growing on loops).
    std::string currentStateName(int layer = 0) const;
    std::string currentClipName(int layer = 0) const;
    float normalizedTime(int layer = 0) const;
    bool isInState(std::string_view stateName, int layer = 0) const {
        return currentStateName(layer) == stateName;
    }
    bool hasController() const;
    // Uses a controller object directly (tests, generated content).
    void setController(std::shared_ptr<const AnimatorController> c);
    // The weight of a layer's current state in that layer's pose: below 1 while a
    // cross-fade runs.
    float blendWeight(int layer = 0) const;
    // The state a layer is fading out ("" when none).
    std::string fadingStateName(int layer = 0) const;
    // The pose of every layer at this moment for the model (its rest pose where the
    // clips leave nodes alone, or where the model lacks a state's clip).
    void samplePose(const class Model& model, Pose& pose) const;
    // Called with an event's name each time play passes it (on the base layer, or on
    // a layer above it while its weight is above 0).
    void addEventListener(std::function<void(const std::string&)> listener);

    // Advances by dt seconds of scaled time: each layer's time, then at most one
    // transition per layer. The system calls it every frame.
    void evaluate(float dt);

    void awake() override;

  private:
    // What one layer is playing.
    struct LayerPlay {
        int state = -1;
        float stateTime = 0.0f; // seconds in the current state
        int fading = -1;        // the state faded out, or -1
        float fadingTime = 0.0f, fadeElapsed = 0.0f, fadeDuration = 0.0f;
        float weight = 1.0f;
    };
    void ensureController();
    bool validLayer(int layer) const;
    int param(std::string_view name, AnimatorParameterType type) const;
    bool conditionsMet(const AnimatorTransition& t) const;
    const AnimatorTransition* transitionToFire(std::size_t layer, float normalized) const;
    void enter(std::size_t layer, int state, float fade = 0.0f);
    int findState(const std::string& stateName, int& layer) const;
    void fireEvents(const AnimatorState& st, float from, float to);
    void poseModel();
    void computePose(const Model& model, Pose& pose, bool rootMotion);
    void layerTarget(const Model& model, std::size_t layer, const Pose& below, Pose& out) const;
    void stateTarget(const Model& model, std::size_t layer, int state, float time, const Pose& below,
                     Pose& out) const;
    const std::vector<float>& maskWeights(const Model& model, std::size_t layer) const;
    void moveRoot(const class Model& model, Pose& pose);

    std::shared_ptr<const AnimatorController> controller_;
    std::string loadedName_;
    std::vector<float> values_; // floats; bools and triggers as 0 / 1
    std::vector<LayerPlay> layers_;
    Ref<ModelRenderer> renderer_;
    Pose pose_;
    glm::vec3 lastRoot_{0.0f};
    bool haveRoot_ = false;
    std::vector<std::function<void(const std::string&)>> listeners_;
    mutable std::vector<std::string> warned_;
    // Per layer, each node's share in the layer's pose for the model last posed.
    mutable const Model* maskModel_ = nullptr;
    mutable std::vector<std::vector<float>> masks_;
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
