/*
 * Plays one named clip at a time by counting up play time and turning it into a model pose,
 * property values and method calls on the object's components. Play only sets state; evaluate does
 * the work, adding the step to elapsed_, looking the clip up again by name, then posing, applying
 * curves and firing events, in that order. Events are due in the window between eventsFrom_ and
 * elapsed_, so a step's window starts where the last one ended.
 */
#include "platform/anim/ClipAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/render/ModelRenderer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace talon {

glm::vec3 AnimationClipCurve::sample(float t) const {
    // Lists of unequal length are cut to the shorter one, so a key without a time or value is
    // ignored.
    const std::size_t n = std::min(times.size(), values.size());
    if (n == 0) return glm::vec3(0.0f);
    if (t <= times[0]) return values[0];
    for (std::size_t i = 1; i < n; ++i)
        if (t < times[i]) {
            float span = times[i] - times[i - 1];
            // With times 0 and 0.9 and x values 0 and -180, t = 0.3 gives f = 1/3 and x = -60. Two
            // keys at the same time make a jump: at that time the later value already holds.
            float f = span > 0.0f ? (t - times[i - 1]) / span : 1.0f;
            return values[i - 1] + (values[i] - values[i - 1]) * f;
        }
    return values[n - 1];
}

void ClipAnimation::awake() {
    Engine::current().system<AnimationSystem>().add(*this);
}

// Each enable starts the default clip again from zero, replacing whatever was playing.
void ClipAnimation::onEnable() {
    if (playAutomatically && !clip.empty()) Play();
}

// The list wins over a model clip of the same name. The result points into clips or at modelClip_,
// so it must not be kept across a change to the list or another lookup.
const AnimationClipInfo* ClipAnimation::find(const std::string& name) const {
    for (const auto& c : clips)
        if (c.name == name) return &c;
    // A clip of the model that the list leaves out plays once, for its own length.
    if (ModelRenderer* r = gameObject().getComponentInChildren<ModelRenderer>(true))
        if (auto model = r->loadedModel())
            if (const AnimationClip* c = model->clip(name)) {
                modelClip_ = AnimationClipInfo{};
                modelClip_.name = name;
                modelClip_.length = c->length;
                return &modelClip_;
            }
    return nullptr;
}

void ClipAnimation::poseModel(const AnimationClipInfo& info) {
    ModelRenderer* r = gameObject().getComponentInChildren<ModelRenderer>(true);
    auto model = r ? r->loadedModel() : nullptr;
    const AnimationClip* clip = model ? model->clip(info.name) : nullptr;
    if (!clip) return;
    float t = info.loop && clip->length > 0.0f ? std::fmod(elapsed_, clip->length)
                                               : std::min(elapsed_, clip->length);
    // Starting from the rest pose keeps anything the clip does not set from carrying over from the
    // previous frame.
    pose_ = model->restPose();
    clip->sample(t, pose_);
    r->setPose(pose_);
}

bool ClipAnimation::Play() {
    if (clip.empty()) return false;
    return Play(clip);
}

// An unknown name leaves the current clip running untouched; a known one restarts even if it is
// already playing.
bool ClipAnimation::Play(const std::string& name) {
    if (!find(name)) {
        Log::warning("ClipAnimation on '" + gameObject().path() + "': no clip '" + name + "'");
        return false;
    }
    playing_ = name;
    elapsed_ = 0.0f;
    // Events at the very start fire on the first evaluation.
    eventsFrom_ = -1.0f;
    active_ = true;
    return true;
}

void ClipAnimation::Stop() {
    active_ = false;
    elapsed_ = 0.0f;
}

bool ClipAnimation::isPlaying() const {
    return active_;
}

void ClipAnimation::applyCurves(const AnimationClipInfo& info, float t) {
    for (const AnimationClipCurve& c : info.curves) {
        glm::vec3 v = c.sample(t);
        if (c.property == "localPosition") {
            transform().setLocalPosition(v);
        } else if (c.property == "localScale") {
            transform().setLocalScale(v);
        } else if (c.property == "anchoredPosition" || c.property == "sizeDelta") {
            if (auto* r = gameObject().getComponent<ui::RectTransform>())
                (c.property == "sizeDelta" ? r->sizeDelta : r->anchoredPosition) = glm::vec2(v);
        } else if (c.property == "alpha") {
            for (ui::Graphic* g : gameObject().getComponentsInChildren<ui::Graphic>(true))
                g->color.a = std::clamp(v.x, 0.0f, 1.0f);
        }
    }
}

void ClipAnimation::sendMessage(const std::string& function) {
    // References are gathered first because a called method may add or remove components while the
    // loop runs.
    std::vector<Ref<Component>> list;
    for (const auto& c : gameObject().components())
        list.emplace_back(c.get());
    bool heard = false;
    for (const Ref<Component>& r : list) {
        Component* c = r.get();
        if (!c || c->isRemoving()) continue;
        const TypeInfo* type = Registry::instance().typeOf(*c);
        const MethodInfo* m = type ? Registry::instance().method(*type, function) : nullptr;
        // Only methods without parameters can take an event; every component that has one is
        // called, not just the first.
        if (!m || !m->params.empty()) continue;
        heard = true;
        ReadContext ctx;
        Json result;
        m->call(*c, Json::array(), result, ctx);
    }
    if (!heard)
        Log::warning("ClipAnimation on '" + gameObject().path() + "': no component takes the event '" +
                     function + "'");
}

void ClipAnimation::fireEvents(const AnimationClipInfo& info, float from, float to) {
    // A step of zero length has an empty window, so held time fires nothing twice.
    if (info.events.empty() || !(to > from)) return;
    // Copied: an event may play another clip or remove the object.
    std::vector<std::string> due;
    if (!info.loop || info.length <= 0.0f) {
        for (const AnimationClipEvent& e : info.events)
            if (e.time > from && e.time <= to) due.push_back(e.function);
    } else {
        // A long frame over a looping clip passes its events once per lap (a few laps at most).
        int first = std::max(static_cast<int>(std::floor(from / info.length)), 0);
        // For length 2, a step from 3.9 to 4.1 gives laps 1 and 2, and an event at 0.1 falls due
        // at 4.1 in lap 2. This relies on elapsed_ growing across laps without being wrapped.
        int last = std::min(static_cast<int>(std::floor(to / info.length)), first + 8);
        for (int lap = first; lap <= last; ++lap)
            for (const AnimationClipEvent& e : info.events) {
                float at = static_cast<float>(lap) * info.length + e.time;
                if (at > from && at <= to) due.push_back(e.function);
            }
    }
    Ref<Component> self(this);
    for (const std::string& f : due) {
        // An earlier event may have removed this component, in which case the remaining ones are
        // dropped.
        if (!self || isRemoving()) return;
        sendMessage(f);
    }
}

void ClipAnimation::evaluate(float dt) {
    if (!active_) return;
    const float from = eventsFrom_;
    elapsed_ += dt;
    const AnimationClipInfo* c = find(playing_);
    if (!c) {
        active_ = false;
        return;
    }
    // Cleared before the events go out, so a Play called by an event stays in force. The last step
    // still poses and applies the end of the clip, since t is held at the length.
    if (!c->loop && elapsed_ >= c->length) active_ = false;
    poseModel(*c);
    float t = c->loop && c->length > 0.0f ? std::fmod(elapsed_, c->length) : std::min(elapsed_, c->length);
    applyCurves(*c, t);
    // Must come before fireEvents: a replay from an event sets this to -1, and a later write would
    // skip the new run's events at time 0.
    eventsFrom_ = elapsed_;
    // The events due are copied before any is sent: an event may replay the clip or
    // change the list.
    fireEvents(*c, from, elapsed_);
}

TALON_REGISTER(ClipAnimation) {
    TALON_FIELD(clips);
    TALON_FIELD(clip);
    TALON_FIELD(playAutomatically);
    r.property<bool>(
        "isPlaying", [](const ClipAnimation& a) { return a.isPlaying(); }, nullptr);
    r.property<std::string>(
        "playingClip", [](const ClipAnimation& a) { return a.playingClip(); }, nullptr);
    r.addMethod<bool>("Play", [](ClipAnimation& a) { return a.Play(); });
    // Registered under its own name, since sendMessage looks methods up by name alone and needs
    // "Play" to be the one without parameters.
    r.addMethod<bool, std::string>("PlayClip", [](ClipAnimation& a, std::string n) { return a.Play(n); });
    TALON_METHOD(Stop);
}

} // namespace talon
