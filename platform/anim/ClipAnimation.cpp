#include "platform/anim/ClipAnimation.h"

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/ModelRenderer.h"

namespace talon {

void ClipAnimation::awake() {
    Engine::current().system<AnimationSystem>().add(*this);
}

void ClipAnimation::onEnable() {
    if (playAutomatically && !clip.empty()) Play();
}

const AnimationClipInfo* ClipAnimation::find(const std::string& name) const {
    for (const auto& c : clips)
        if (c.name == name) return &c;
    // A clip of the model that the list leaves out plays once, for its own length.
    if (ModelRenderer* r = gameObject().getComponentInChildren<ModelRenderer>(true))
        if (auto model = r->loadedModel())
            if (const AnimationClip* c = model->clip(name)) {
                modelClip_ = {name, c->length, false};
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
    pose_ = model->restPose();
    clip->sample(t, pose_);
    r->setPose(pose_);
}

bool ClipAnimation::Play() {
    if (clip.empty()) return false;
    return Play(clip);
}

bool ClipAnimation::Play(const std::string& name) {
    if (!find(name)) {
        Log::warning("ClipAnimation on '" + gameObject().path() + "': no clip '" + name + "'");
        return false;
    }
    playing_ = name;
    elapsed_ = 0.0f;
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

void ClipAnimation::evaluate(float dt) {
    if (!active_) return;
    elapsed_ += dt;
    const AnimationClipInfo* c = find(playing_);
    if (!c) {
        active_ = false;
        return;
    }
    if (!c->loop && elapsed_ >= c->length) active_ = false;
    poseModel(*c);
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
    r.addMethod<bool, std::string>("PlayClip", [](ClipAnimation& a, std::string n) { return a.Play(n); });
    TALON_METHOD(Stop);
}

} // namespace talon
