// The older per-object clip player: a list of named clips, one playing at a time, posing
// the object's model (a ModelRenderer on it or below it) when the model has the clip.
// Playing time is scaled game time (time scale 0 holds it).
#pragma once
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace talon {

struct AnimationClipInfo {
    static constexpr const char* recordName = "AnimationClipInfo";
    std::string name;
    float length = 1.0f;
    bool loop = false;
    static void reflect(RecordFields<AnimationClipInfo>& f) {
        f.field("name", &AnimationClipInfo::name)
            .field("length", &AnimationClipInfo::length)
            .field("loop", &AnimationClipInfo::loop);
    }
};

class ClipAnimation : public Behaviour {
    TALON_COMPONENT(ClipAnimation)
  public:
    std::vector<AnimationClipInfo> clips;
    std::string clip;              // the default clip
    bool playAutomatically = true; // plays the default clip when enabled

    // Plays the default clip / a clip by name from its start. False when there is no such clip.
    bool Play();
    bool Play(const std::string& name);
    void Stop();
    bool isPlaying() const;
    bool IsPlaying(const std::string& name) const { return isPlaying() && playing_ == name; }
    std::string playingClip() const { return isPlaying() ? playing_ : std::string(); }
    float playingTime() const { return elapsed_; }

    void evaluate(float dt);
    void awake() override;
    void onEnable() override;

  private:
    const AnimationClipInfo* find(const std::string& name) const;
    void poseModel(const AnimationClipInfo& info);
    mutable AnimationClipInfo modelClip_;
    Pose pose_;
    std::string playing_;
    float elapsed_ = 0.0f;
    bool active_ = false;
};

} // namespace talon
