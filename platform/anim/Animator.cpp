#include "platform/anim/Animator.h"

#include <algorithm>

#include "platform/anim/ClipAnimation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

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

void Animator::enter(int state) {
    state_ = state;
    stateTime_ = 0.0f;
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
    stateTime_ += dt * speed * st.speed;
    float normalized = normalizedTime();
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
    if (!fire) return;
    for (const auto& c : fire->conditions)
        if (c.op == ConditionOp::TriggerSet) values_[static_cast<std::size_t>(c.parameter)] = 0.0f;
    enter(fire->to);
}

TALON_REGISTER(Animator) {
    r.field("controller", &Animator::controller);
    r.field("applyRootMotion", &Animator::applyRootMotion);
    r.field("speed", &Animator::speed);
    r.property<std::string>(
        "currentState", [](const Animator& a) { return a.currentStateName(); }, nullptr);
    r.property<std::string>(
        "currentClipName", [](const Animator& a) { return a.currentClipName(); }, nullptr);
    r.method("SetFloat", &Animator::SetFloat);
    r.method("SetBool", &Animator::SetBool);
    r.method("SetTrigger", &Animator::SetTrigger);
    r.method("ResetTrigger", &Animator::ResetTrigger);
    r.method("GetFloat", &Animator::GetFloat);
    r.method("GetBool", &Animator::GetBool);
    r.method("Play", &Animator::Play);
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
