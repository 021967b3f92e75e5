// The older per-object clip player: a list of named clips, one playing at a time, posing
// the object's model (a ModelRenderer on it or below it) when the model has the clip.
// A clip may also key the object's own values ("curves", straight lines between keys)
// and name moments ("events") at which it calls an operation without arguments on the
// object's components, as a button's listener would:
//
//   {"name": "FlyOut", "length": 0.9,
//    "curves": [{"property": "anchoredPosition", "times": [0, 0.9], "values": [[0, 0, 0], [0, -180, 0]]},
//               {"property": "alpha", "times": [0.6, 0.9], "values": [[1, 0, 0], [0, 0, 0]]}],
//    "events": [{"time": 0.9, "function": "FlyOutEnded"}]}
//
// Properties: "localPosition" and "localScale" of the transform, "anchoredPosition" and
// "sizeDelta" of the RectTransform (x and y), "alpha" (x) of every UI graphic on the
// object and below it. Playing time is scaled game time (time scale 0 holds it).
#pragma once
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace talon {

struct AnimationClipCurve {
    static constexpr const char* recordName = "AnimationClipCurve";
    std::string property;
    std::vector<float> times; // seconds, rising
    std::vector<glm::vec3> values;
    static void reflect(RecordFields<AnimationClipCurve>& f) {
        f.field("property", &AnimationClipCurve::property)
            .field("times", &AnimationClipCurve::times)
            .field("values", &AnimationClipCurve::values);
    }
    // The value at a time: held before the first key and after the last.
    glm::vec3 sample(float t) const;
};

struct AnimationClipEvent {
    static constexpr const char* recordName = "AnimationClipEvent";
    float time = 0.0f; // seconds into the clip
    std::string function;
    static void reflect(RecordFields<AnimationClipEvent>& f) {
        f.field("time", &AnimationClipEvent::time).field("function", &AnimationClipEvent::function);
    }
};

struct AnimationClipInfo {
    static constexpr const char* recordName = "AnimationClipInfo";
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationClipCurve> curves;
    std::vector<AnimationClipEvent> events;
    static void reflect(RecordFields<AnimationClipInfo>& f) {
        f.field("name", &AnimationClipInfo::name)
            .field("length", &AnimationClipInfo::length)
            .field("loop", &AnimationClipInfo::loop)
            .field("curves", &AnimationClipInfo::curves)
            .field("events", &AnimationClipInfo::events);
    }
};

class ClipAnimation final : public Behaviour {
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
    void applyCurves(const AnimationClipInfo& info, float t);
    void fireEvents(const AnimationClipInfo& info, float from, float to);
    void sendMessage(const std::string& function);
    mutable AnimationClipInfo modelClip_;
    Pose pose_;
    std::string playing_;
    float elapsed_ = 0.0f;
    float eventsFrom_ = -1.0f; // play time up to which events have fired
    bool active_ = false;
};

} // namespace talon
