#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/ClipAnimation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/render/ModelRenderer.h"

namespace talon {

// ---------------------------------------------------------------- Animator

void Animator::awake() {
    Engine::current().system<AnimationSystem>().add(*this);
    ensureController();
}

void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    controller_ = std::move(c);
    controller = controller_ ? controller_->name : std::string();
    loadedName_ = controller;
    values_.clear();
    state_ = -1;
    if (!controller_) return;
    for (const auto& p : controller_->parameters)
        values_.push_back(p.type == AnimatorParameterType::Float ? p.defaultFloat
                                                                 : (p.defaultBool ? 1.0f : 0.0f));
    enter(controller_->defaultState);
}

void Animator::ensureController() {
    if (controller == loadedName_) return;
    std::string name = controller;
    setController(AnimatorController::load(name));
    // Remember the name even when it failed to load, so a missing file logs once.
    controller = name;
    loadedName_ = name;
}

void Animator::enter(int state, float fade) {
    if (fade > 0.0f && state_ >= 0) {
        fading_ = state_;
        fadingTime_ = stateTime_;
        fadeElapsed_ = 0.0f;
        fadeDuration_ = fade;
    } else {
        fading_ = -1;
    }
    state_ = state;
    stateTime_ = 0.0f;
    haveRoot_ = false;
}

float Animator::blendWeight() const {
    if (fading_ < 0 || fadeDuration_ <= 0.0f) return 1.0f;
    return std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f);
}

std::string Animator::fadingStateName() const {
    if (!controller_ || fading_ < 0) return {};
    return controller_->states[static_cast<std::size_t>(fading_)].name;
}

void Animator::addEventListener(std::function<void(const std::string&)> listener) {
    listeners_.push_back(std::move(listener));
}

namespace {

// Where in its clip a state is after t seconds: looping states wrap, others hold the end.
float clipTime(const AnimatorState& st, const AnimationClip& clip, float t) {
    if (clip.length <= 0.0f) return 0.0f;
    if (st.loop) return std::fmod(std::max(t, 0.0f), clip.length);
    return std::min(t, clip.length);
}

} // namespace

void Animator::samplePose(const Model& model, Pose& pose) const {
    pose = model.restPose();
    if (!controller_ || state_ < 0) return;
    const auto& cur = controller_->states[static_cast<std::size_t>(state_)];
    const AnimationClip* clip = model.clip(cur.clip);
    if (fading_ < 0) {
        if (clip) clip->sample(clipTime(cur, *clip, stateTime_), pose);
        return;
    }
    const auto& old = controller_->states[static_cast<std::size_t>(fading_)];
    if (const AnimationClip* from = model.clip(old.clip))
        from->sample(clipTime(old, *from, fadingTime_), pose);
    thread_local Pose next;
    next = model.restPose();
    if (clip) clip->sample(clipTime(cur, *clip, stateTime_), next);
    blendPose(pose, next, blendWeight());
}

void Animator::fireEvents(const AnimatorState& st, float from, float to) {
    if (st.events.empty() || listeners_.empty() || !(to > from)) return;
    for (const AnimatorEvent& e : st.events) {
        // Passes of the event's moment in (from, to]: once per loop for looping states.
        float passes =
            st.loop ? std::floor(to - e.time) - std::floor(from - e.time) : (from < e.time && e.time <= to);
        for (int i = 0; i < static_cast<int>(std::min(passes, 4.0f)); ++i) {
            auto listeners = listeners_;
            for (const auto& l : listeners)
                l(e.name);
        }
    }
}

void Animator::moveRoot(const Model& model, Pose& pose) {
    if (!model.skinned()) return;
    auto root = static_cast<std::size_t>(model.joints.front());
    glm::vec3 now = pose[root].translation;
    glm::vec3 rest = model.nodes[root].rest.translation;
    if (haveRoot_) {
        glm::vec3 step = now - lastRoot_;
        // A loop that wrapped moved the root back to its start: that frame steps on.
        if (glm::length(step) > 1.0f) step = glm::vec3(0.0f);
        glm::vec3 ground(step.x, 0.0f, step.z);
        transform().setPosition(transform().position() +
                                transform().rotation() * (ground * transform().lossyScale()));
    }
    lastRoot_ = now;
    haveRoot_ = true;
    pose[root].translation = glm::vec3(rest.x, now.y, rest.z);
}

void Animator::poseModel() {
    // Looked up until found: a scene file may add the renderer after the animator.
    if (!renderer_)
        if (ModelRenderer* r = gameObject().getComponentInChildren<ModelRenderer>(true))
            renderer_ = Ref<ModelRenderer>(r);
    ModelRenderer* r = renderer_.get();
    if (!r) return;
    if (cullingMode == AnimatorCullingMode::CullCompletely && !r->wasVisible) return;
    auto model = r->loadedModel();
    if (!model || !model->skinned()) return;
    samplePose(*model, pose_);
    const auto& st = controller_->states[static_cast<std::size_t>(state_)];
    if (applyRootMotion && st.rootMotion) moveRoot(*model, pose_);
    r->setPose(pose_);
}

int Animator::param(std::string_view name, AnimatorParameterType type) const {
    const_cast<Animator*>(this)->ensureController();
    if (!controller_) return -1;
    int i = controller_->parameterIndex(name);
    if (i >= 0 && controller_->parameters[static_cast<std::size_t>(i)].type == type) return i;
    std::string key(name);
    if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
        warned_.push_back(key);
        Log::warning("Animator on '" + gameObject().path() + "': controller '" + controller_->name +
                     (i < 0 ? "' has no parameter '" : "' has another type for parameter '") + key + "'");
    }
    return -1;
}

void Animator::SetFloat(const std::string& name, float value) {
    if (int i = param(name, AnimatorParameterType::Float); i >= 0)
        values_[static_cast<std::size_t>(i)] = value;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (int i = param(name, AnimatorParameterType::Bool); i >= 0)
        values_[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
}
void Animator::SetTrigger(const std::string& name) {
    if (int i = param(name, AnimatorParameterType::Trigger); i >= 0)
        values_[static_cast<std::size_t>(i)] = 1.0f;
}
void Animator::ResetTrigger(const std::string& name) {
    if (int i = param(name, AnimatorParameterType::Trigger); i >= 0)
        values_[static_cast<std::size_t>(i)] = 0.0f;
}
float Animator::GetFloat(const std::string& name) const {
    int i = param(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[static_cast<std::size_t>(i)] : 0.0f;
}
bool Animator::GetBool(const std::string& name) const {
    int i = param(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[static_cast<std::size_t>(i)] != 0.0f;
}
bool Animator::GetTrigger(const std::string& name) const {
    int i = param(name, AnimatorParameterType::Trigger);
    return i >= 0 && values_[static_cast<std::size_t>(i)] != 0.0f;
}

bool Animator::Play(const std::string& stateName) {
    ensureController();
    int s = controller_ ? controller_->stateIndex(stateName) : -1;
    if (s < 0) {
        Log::warning("Animator on '" + gameObject().path() + "': no state '" + stateName + "'");
        return false;
    }
    enter(s);
    return true;
}

bool Animator::CrossFade(const std::string& stateName, float duration) {
    ensureController();
    int s = controller_ ? controller_->stateIndex(stateName) : -1;
    if (s < 0) {
        Log::warning("Animator on '" + gameObject().path() + "': no state '" + stateName + "'");
        return false;
    }
    enter(s, duration);
    return true;
}

std::string Animator::currentStateName() const {
    const_cast<Animator*>(this)->ensureController();
    if (!controller_ || state_ < 0) return {};
    return controller_->states[static_cast<std::size_t>(state_)].name;
}

std::string Animator::currentClipName() const {
    const_cast<Animator*>(this)->ensureController();
    if (!controller_ || state_ < 0) return {};
    return controller_->states[static_cast<std::size_t>(state_)].clip;
}

bool Animator::hasController() const {
    const_cast<Animator*>(this)->ensureController();
    return static_cast<bool>(controller_);
}

float Animator::normalizedTime() const {
    if (!controller_ || state_ < 0) return 0.0f;
    return stateTime_ / controller_->states[static_cast<std::size_t>(state_)].length;
}

bool Animator::conditionsMet(const AnimatorTransition& t) const {
    for (const auto& c : t.conditions) {
        float v = values_[static_cast<std::size_t>(c.parameter)];
        bool ok = false;
        switch (c.op) {
        case ConditionOp::TriggerSet:
            ok = v != 0.0f;
            break;
        case ConditionOp::Equal:
            ok = v == c.threshold;
            break;
        case ConditionOp::NotEqual:
            ok = v != c.threshold;
            break;
        case ConditionOp::Greater:
            ok = v > c.threshold;
            break;
        case ConditionOp::Less:
            ok = v < c.threshold;
            break;
        case ConditionOp::GreaterEqual:
            ok = v >= c.threshold;
            break;
        case ConditionOp::LessEqual:
            ok = v <= c.threshold;
            break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::evaluate(float dt) {
    ensureController();
    if (!controller_ || state_ < 0) return;
    const auto& st = controller_->states[static_cast<std::size_t>(state_)];
    float before = normalizedTime();
    stateTime_ += dt * speed * st.speed;
    float normalized = normalizedTime();
    if (fading_ >= 0) {
        fadingTime_ += dt * speed * controller_->states[static_cast<std::size_t>(fading_)].speed;
        fadeElapsed_ += dt * std::abs(speed);
        if (fadeElapsed_ >= fadeDuration_) fading_ = -1;
    }
    fireEvents(st, before, normalized);
    const AnimatorTransition* fire = nullptr;
    // "Any" transitions first, then the current state's, in file order.
    for (int pass = 0; pass < 2 && !fire; ++pass)
        for (const auto& t : controller_->transitions) {
            if (pass == 0 ? t.from != -1 : t.from != state_) continue;
            if (pass == 0 && t.to == state_ && !t.canTransitionToSelf) continue;
            if (t.exitTime && normalized < *t.exitTime) continue;
            if (!conditionsMet(t)) continue;
            fire = &t;
            break;
        }
    if (fire) {
        for (const auto& c : fire->conditions)
            if (c.op == ConditionOp::TriggerSet) values_[static_cast<std::size_t>(c.parameter)] = 0.0f;
        enter(fire->to, fire->duration);
    }
    poseModel();
}

TALON_REGISTER(Animator) {
    TALON_FIELD(controller);
    TALON_FIELD(applyRootMotion);
    TALON_FIELD(speed);
    TALON_FIELD(cullingMode);
    r.property<std::string>(
        "currentState", [](const Animator& a) { return a.currentStateName(); }, nullptr);
    r.property<std::string>(
        "currentClipName", [](const Animator& a) { return a.currentClipName(); }, nullptr);
    TALON_METHOD(SetFloat);
    TALON_METHOD(SetBool);
    TALON_METHOD(SetTrigger);
    TALON_METHOD(ResetTrigger);
    TALON_METHOD(GetFloat);
    TALON_METHOD(GetBool);
    TALON_METHOD(Play);
    TALON_METHOD(CrossFade);
}

// ---------------------------------------------------------------- AnimationSystem

void AnimationSystem::add(Component& c) {
    for (const auto& r : items_)
        if (r.get() == &c) return;
    items_.emplace_back(&c);
}

void AnimationSystem::endFrame() {
    std::erase_if(items_, [](const Ref<Component>& r) { return !r || r->isRemoving(); });
    Engine* e = Engine::currentOrNull();
    if (!e) return;
    float dt = e->time().deltaTime;
    // Copy: an evaluation never adds components, but stay safe if one does.
    auto items = items_;
    for (const auto& r : items) {
        Component* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* a = dynamic_cast<Animator*>(c))
            a->evaluate(dt);
        else if (auto* clip = dynamic_cast<ClipAnimation*>(c))
            clip->evaluate(dt);
    }
}

} // namespace talon
