/*
 * Runs the parameter-driven state machines of an animated object and poses its model from them.
 * Once a frame the system's endFrame calls evaluate, which advances each layer's clock, fires
 * events, picks and then applies transitions, and ends in poseModel. From there computePose builds
 * the base layer's pose, optionally turns its root travel into movement of the object, and blends
 * the higher layers over it. The play state in layers_ and the parameter values in values_ run
 * parallel to the controller's layers and parameters, so setController rebuilds them together. The
 * public calls that need a controller mostly go through ensureController first, so a changed
 * controller name takes effect on the next such call or frame.
 */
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

// Swaps the controller and resets all play state: parameters return to their defaults and each
// layer starts its default state without a fade. Listeners and the renderer found earlier are
// kept. A null controller leaves the animator empty, with no layers.
void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    controller_ = std::move(c);
    controller = controller_ ? controller_->name : std::string();
    // Keeping both names equal stops ensureController from loading by name over a controller that
    // was handed in directly.
    loadedName_ = controller;
    values_.clear();
    layers_.clear();
    // The masks come from the controller's layers, so they must be rebuilt even if the model and
    // the number of layers stay the same.
    maskModel_ = nullptr;
    if (!controller_) return;
    for (const auto& p : controller_->parameters)
        values_.push_back(p.type == AnimatorParameterType::Float ? p.defaultFloat
                                                                 : (p.defaultBool ? 1.0f : 0.0f));
    // Has to come before the loop, because enter indexes layers_.
    layers_.resize(controller_->layers.size());
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        layers_[i].weight = i == 0 ? 1.0f : controller_->layers[i].weight;
        enter(i, controller_->layers[i].defaultState);
    }
}

void Animator::ensureController() {
    if (controller == loadedName_) return;
    // A copy is needed: setController overwrites the controller field, and clears it when the load
    // returned null.
    std::string name = controller;
    setController(AnimatorController::load(name));
    // Remember the name even when it failed to load, so a missing file logs once.
    controller = name;
    loadedName_ = name;
}

// Makes a state the layer's current one, from time 0. With a fade the old state moves to the
// fading slot and keeps its clock, so its motion runs on while it fades out. There is one such
// slot: a fade that starts during another replaces the state that was still fading out.
void Animator::enter(std::size_t layer, int state, float fade) {
    LayerPlay& p = layers_[layer];
    // A layer without a current state has nothing to fade from, so the new state then starts at
    // full weight. A zero or negative fade does the same.
    if (fade > 0.0f && p.state >= 0) {
        p.fading = p.state;
        p.fadingTime = p.stateTime;
        p.fadeElapsed = 0.0f;
        p.fadeDuration = fade;
    } else {
        p.fading = -1;
    }
    p.state = state;
    p.stateTime = 0.0f;
    // The new state's clip has its own root path. Forgetting the last root position makes the next
    // root motion frame only record where the root is, instead of moving the object by the gap
    // between two clips.
    if (layer == 0) haveRoot_ = false;
}

// Loads a pending controller before checking the range, so callers may index layers_ and the
// controller's layers with the same number once this returns true.
bool Animator::validLayer(int layer) const {
    const_cast<Animator*>(this)->ensureController();
    return controller_ && layer >= 0 && static_cast<std::size_t>(layer) < layers_.size();
}

int Animator::layerCount() const {
    const_cast<Animator*>(this)->ensureController();
    return static_cast<int>(layers_.size());
}

int Animator::GetLayerIndex(const std::string& layerName) const {
    const_cast<Animator*>(this)->ensureController();
    return controller_ ? controller_->layerIndex(layerName) : -1;
}

float Animator::GetLayerWeight(int layer) const {
    return validLayer(layer) ? layers_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!validLayer(layer)) {
        Log::warning("Animator on '" + gameObject().path() + "': no layer " + std::to_string(layer));
        return;
    }
    // The base layer poses the whole figure and stays at weight 1, so a write to it is ignored
    // without a log line.
    if (layer == 0) return;
    // std::clamp would let a NaN through, so non-finite weights become 0.
    layers_[static_cast<std::size_t>(layer)].weight =
        std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

// The share of the current state against the one fading out. For example, 0.06 s into a 0.15 s
// fade gives 0.4. Without a fade, or for an unknown layer, it is 1.
float Animator::blendWeight(int layer) const {
    if (!validLayer(layer)) return 1.0f;
    const LayerPlay& p = layers_[static_cast<std::size_t>(layer)];
    if (p.fading < 0 || p.fadeDuration <= 0.0f) return 1.0f;
    return std::clamp(p.fadeElapsed / p.fadeDuration, 0.0f, 1.0f);
}

std::string Animator::fadingStateName(int layer) const {
    if (!validLayer(layer)) return {};
    const LayerPlay& p = layers_[static_cast<std::size_t>(layer)];
    if (p.fading < 0) return {};
    return controller_->layers[static_cast<std::size_t>(layer)]
        .states[static_cast<std::size_t>(p.fading)]
        .name;
}

void Animator::addEventListener(std::function<void(const std::string&)> listener) {
    listeners_.push_back(std::move(listener));
}

namespace {

// Where in its clip a state is after t seconds: looping states wrap, others hold the end.
float clipTime(const AnimatorState& st, const AnimationClip& clip, float t) {
    // For a clip 2 s long and t = 5, a looping state gives 1 and any other gives 2. The check for
    // an empty clip also keeps fmod from dividing by zero.
    if (clip.length <= 0.0f) return 0.0f;
    if (st.loop) return std::fmod(std::max(t, 0.0f), clip.length);
    return std::min(t, clip.length);
}

// out = below with the motion of `now` away from `ref` added, node by node.
void addMotion(const Pose& below, const Pose& ref, const Pose& now, Pose& out) {
    // Poses of different sizes are combined over the nodes they share; further nodes of `below`
    // pass through unchanged.
    std::size_t n = std::min({below.size(), ref.size(), now.size()});
    out = below;
    for (std::size_t i = 0; i < n; ++i) {
        out[i].translation = below[i].translation + (now[i].translation - ref[i].translation);
        out[i].rotation =
            glm::normalize(below[i].rotation * (glm::inverse(ref[i].rotation) * now[i].rotation));
        // Scale is added as a ratio: 2 below, with a clip going from 1 to 1.5, gives 3. An axis
        // whose reference scale is 0 has no ratio and keeps the scale from below.
        for (int k = 0; k < 3; ++k)
            if (ref[i].scale[k] != 0.0f)
                out[i].scale[k] = below[i].scale[k] * now[i].scale[k] / ref[i].scale[k];
    }
}

} // namespace

// Gives the layer's share per node, cached for one model at a time; asking for another model
// rebuilds the masks of all layers. An empty result means that every node takes part, which is how
// blendPose reads it.
const std::vector<float>& Animator::maskWeights(const Model& model, std::size_t layer) const {
    if (maskModel_ != &model || masks_.size() != controller_->layers.size()) {
        maskModel_ = &model;
        masks_.assign(controller_->layers.size(), {});
        for (std::size_t l = 1; l < controller_->layers.size(); ++l) {
            const AnimatorLayer& L = controller_->layers[l];
            if (L.mask.empty()) continue;
            std::vector<float>& w = masks_[l];
            // From here the list is no longer empty, so a mask whose names are all unknown moves
            // no node rather than all of them.
            w.assign(model.nodes.size(), 0.0f);
            for (const std::string& n : L.mask) {
                int i = model.nodeIndex(n);
                if (i < 0) {
                    // warned_ also holds the parameter names reported by param, so the prefix
                    // tells the two kinds apart. Each missing node is logged once per animator,
                    // although masks may be rebuilt often.
                    std::string key = "mask:" + model.name + ":" + L.name + ":" + n;
                    if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
                        warned_.push_back(key);
                        Log::warning("Animator on '" + gameObject().path() + "': layer '" + L.name +
                                     "' masks node '" + n + "', which model '" + model.name + "' lacks");
                    }
                    continue;
                }
                w[static_cast<std::size_t>(i)] = 1.0f;
            }
            // Each node in the mask takes the nodes below it along (parents come first).
            for (int node : model.order) {
                int parent = model.nodes[static_cast<std::size_t>(node)].parent;
                if (parent >= 0 && w[static_cast<std::size_t>(parent)] > 0.0f)
                    w[static_cast<std::size_t>(node)] = 1.0f;
            }
        }
    }
    return masks_[layer];
}

// Computes what one state alone would make of the pose, at full weight and without regard to the
// mask; both are applied later in computePose. For layers above the base, `out` must not be the
// same object as `below`.
void Animator::stateTarget(const Model& model, std::size_t layer, int state, float time, const Pose& below,
                           Pose& out) const {
    const AnimatorLayer& L = controller_->layers[layer];
    const AnimatorState& st = L.states[static_cast<std::size_t>(state)];
    const AnimationClip* clip = st.clip.empty() ? nullptr : model.clip(st.clip);
    if (layer == 0) {
        // The base layer ignores `below` and starts from the rest pose, so nodes without keys
        // don't keep values from the previous frame.
        out = model.restPose();
        if (clip) clip->sample(clipTime(st, *clip, time), out);
        return;
    }
    // Handing the lower pose back unchanged makes the later blend a no-op, whatever the layer's
    // weight.
    if (!clip) {
        out = below;
        return;
    }
    if (L.blending == AnimatorLayerBlending::Override) {
        out = below;
        clip->sample(clipTime(st, *clip, time), out);
        return;
    }
    thread_local Pose ref, now;
    // Both poses start from the rest pose, so a node the clip has no keys for is equal in both and
    // adds no motion.
    ref = model.restPose();
    now = ref;
    clip->sample(0.0f, ref);
    clip->sample(clipTime(st, *clip, time), now);
    addMotion(below, ref, now, out);
}

// A layer's pose including its cross-fade. The outgoing state is computed over the same `below`
// and blended towards the current one, so a blend weight of 0.25 keeps three quarters of the
// outgoing pose.
void Animator::layerTarget(const Model& model, std::size_t layer, const Pose& below, Pose& out) const {
    const LayerPlay& p = layers_[layer];
    stateTarget(model, layer, p.state, p.stateTime, below, out);
    if (p.fading < 0) return;
    thread_local std::vector<Pose> from;
    // One buffer per layer index, reused between calls. The swap at the end hands the blended
    // result out without copying it.
    if (from.size() <= layer) from.resize(layer + 1);
    stateTarget(model, layer, p.fading, p.fadingTime, below, from[layer]);
    blendPose(from[layer], out, blendWeight(static_cast<int>(layer)));
    out.swap(from[layer]);
}

void Animator::computePose(const Model& model, Pose& pose, bool rootMotion) {
    if (!controller_ || layers_.empty() || layers_[0].state < 0) {
        pose = model.restPose();
        return;
    }
    // Passing the same pose as input and output works only here, since the base layer never reads
    // `below`. The layers above need the separate `target`.
    layerTarget(model, 0, pose, pose);
    // Done before the upper layers are blended in, so only the base layer's root travel moves the
    // object.
    if (rootMotion) moveRoot(model, pose);
    thread_local Pose target;
    for (std::size_t l = 1; l < layers_.size(); ++l) {
        // Skipping a layer here affects its pose only; evaluate still advances a layer of weight
        // 0.
        if (layers_[l].weight <= 0.0f || layers_[l].state < 0) continue;
        layerTarget(model, l, pose, target);
        blendPose(pose, target, layers_[l].weight, maskWeights(model, l));
    }
}

void Animator::samplePose(const Model& model, Pose& pose) const {
    // Without root motion nothing but the pose changes.
    const_cast<Animator*>(this)->computePose(model, pose, false);
}

// `from` and `to` are normalized times, in lengths of the state. Nothing fires when time stands
// still or runs backwards.
void Animator::fireEvents(const AnimatorState& st, float from, float to) {
    if (st.events.empty() || listeners_.empty() || !(to > from)) return;
    for (const AnimatorEvent& e : st.events) {
        // Passes of the event's moment in (from, to]: once per loop for looping states.
        float passes =
            st.loop ? std::floor(to - e.time) - std::floor(from - e.time) : (from < e.time && e.time <= to);
        // For a looping state with an event at 0.5, going from 0.9 to 2.6 gives floor(2.1) -
        // floor(0.4) = 2 calls. A long frame is capped at 4 calls per event.
        for (int i = 0; i < static_cast<int>(std::min(passes, 4.0f)); ++i) {
            // Iterating over a copy lets a listener add another one without invalidating this
            // loop; the new one is first called on a later pass.
            auto listeners = listeners_;
            for (const auto& l : listeners)
                l(e.name);
        }
    }
}

// Moves the object by the horizontal distance the root joint covered since the last posed frame,
// then puts the joint back at its rest x and z so the travel isn't shown twice. Height stays in
// the pose.
void Animator::moveRoot(const Model& model, Pose& pose) {
    if (!model.skinned()) return;
    auto root = static_cast<std::size_t>(model.joints.front());
    glm::vec3 now = pose[root].translation;
    glm::vec3 rest = model.nodes[root].rest.translation;
    if (haveRoot_) {
        glm::vec3 step = now - lastRoot_;
        // A loop that wrapped moved the root back to its start: that frame steps on.
        if (glm::length(step) > 1.0f) step = glm::vec3(0.0f);
        // The step is in model space, so it is scaled and turned by the object's transform before
        // being added to its world position.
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
    // Returning here also skips root motion, so a culled object isn't moved by its clip.
    if (cullingMode == AnimatorCullingMode::CullCompletely && !r->wasVisible) return;
    auto model = r->loadedModel();
    if (!model || !model->skinned()) return;
    // Whether root motion applies is decided by the current base state, even while another state
    // is still fading out.
    const auto& st = controller_->base().states[static_cast<std::size_t>(layers_[0].state)];
    computePose(*model, pose_, applyRootMotion && st.rootMotion);
    r->setPose(pose_);
}

// Finds the index of a parameter that has the wanted type, or -1. Setters do nothing and getters
// return 0 or false on -1, so a misspelt name costs one log line per name rather than one per
// frame.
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

// `layer` is both input and output: with -1 it receives the first layer that has the state, and it
// stays -1 if none does. The caller must have run ensureController.
int Animator::findState(const std::string& stateName, int& layer) const {
    if (!controller_) return -1;
    if (layer >= 0) {
        if (static_cast<std::size_t>(layer) >= layers_.size()) return -1;
        return controller_->layers[static_cast<std::size_t>(layer)].stateIndex(stateName);
    }
    for (std::size_t l = 0; l < controller_->layers.size(); ++l)
        if (int s = controller_->layers[l].stateIndex(stateName); s >= 0) {
            layer = static_cast<int>(l);
            return s;
        }
    return -1;
}

bool Animator::Play(const std::string& stateName, int layer) {
    return CrossFade(stateName, 0.0f, layer);
}

bool Animator::CrossFade(const std::string& stateName, float duration, int layer) {
    ensureController();
    int s = findState(stateName, layer);
    if (s < 0) {
        Log::warning("Animator on '" + gameObject().path() + "': no state '" + stateName + "'" +
                     (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
        return false;
    }
    // A NaN or infinite duration would give a fade that never ends properly, so it becomes an
    // immediate switch.
    enter(static_cast<std::size_t>(layer), s, std::isfinite(duration) ? duration : 0.0f);
    return true;
}

std::string Animator::currentStateName(int layer) const {
    if (!validLayer(layer)) return {};
    const LayerPlay& p = layers_[static_cast<std::size_t>(layer)];
    if (p.state < 0) return {};
    return controller_->layers[static_cast<std::size_t>(layer)]
        .states[static_cast<std::size_t>(p.state)]
        .name;
}

std::string Animator::currentClipName(int layer) const {
    if (!validLayer(layer)) return {};
    const LayerPlay& p = layers_[static_cast<std::size_t>(layer)];
    if (p.state < 0) return {};
    return controller_->layers[static_cast<std::size_t>(layer)]
        .states[static_cast<std::size_t>(p.state)]
        .clip;
}

bool Animator::hasController() const {
    const_cast<Animator*>(this)->ensureController();
    return static_cast<bool>(controller_);
}

// Divides by the length given in the controller's state, not the clip's own, so exit times and
// events work without a loaded model. The result isn't wrapped: 2.5 means halfway through the
// third loop.
float Animator::normalizedTime(int layer) const {
    if (!controller_ || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return 0.0f;
    const LayerPlay& p = layers_[static_cast<std::size_t>(layer)];
    if (p.state < 0) return 0.0f;
    return p.stateTime / controller_->layers[static_cast<std::size_t>(layer)]
                             .states[static_cast<std::size_t>(p.state)]
                             .length;
}

// All conditions must hold. An empty list is met at once, which leaves the decision to the exit
// time alone.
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

// Returns the first transition whose exit time and conditions are met, or null. The pointer refers
// into the controller. It changes nothing: triggers are cleared by evaluate.
const AnimatorTransition* Animator::transitionToFire(std::size_t layer, float normalized) const {
    const AnimatorLayer& L = controller_->layers[layer];
    int state = layers_[layer].state;
    // "Any" transitions first, then the current state's, in file order.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& t : L.transitions) {
            if (pass == 0 ? t.from != -1 : t.from != state) continue;
            // Without this, an \"Any\" transition whose condition stays true would restart its own
            // target state every frame.
            if (pass == 0 && t.to == state && !t.canTransitionToSelf) continue;
            if (t.exitTime && normalized < *t.exitTime) continue;
            if (!conditionsMet(t)) continue;
            return &t;
        }
    return nullptr;
}

// Works in two passes: first every layer advances and picks its transition, then the picks are
// applied.
void Animator::evaluate(float dt) {
    ensureController();
    if (!controller_ || layers_.empty()) return;
    std::vector<const AnimatorTransition*> fire(layers_.size(), nullptr);
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        LayerPlay& p = layers_[l];
        if (p.state < 0) continue;
        const AnimatorLayer& L = controller_->layers[l];
        const auto& st = L.states[static_cast<std::size_t>(p.state)];
        float before = normalizedTime(static_cast<int>(l));
        p.stateTime += dt * speed * st.speed;
        float normalized = normalizedTime(static_cast<int>(l));
        if (p.fading >= 0) {
            p.fadingTime += dt * speed * L.states[static_cast<std::size_t>(p.fading)].speed;
            // Uses the size of the speed, so a fade also finishes while the animator plays
            // backwards. The state's own speed doesn't change how long a fade takes.
            p.fadeElapsed += dt * std::abs(speed);
            if (p.fadeElapsed >= p.fadeDuration) p.fading = -1;
        }
        // Listeners run before this layer's transition is chosen, so a parameter they set can
        // already count in this frame. The state being faded out fires no events.
        if (l == 0 || p.weight > 0.0f) fireEvents(st, before, normalized);
        fire[l] = transitionToFire(l, normalized);
    }
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        if (!fire[l]) continue;
        // Triggers are cleared only after every layer has chosen. Clearing them in the first loop
        // would hide a trigger from the layers after the one that used it.
        for (const auto& c : fire[l]->conditions)
            if (c.op == ConditionOp::TriggerSet) values_[static_cast<std::size_t>(c.parameter)] = 0.0f;
        enter(l, fire[l]->to, fire[l]->duration);
    }
    // Runs after the transitions: a state entered with a fade has blend weight 0 in this frame, so
    // the pose still shows the outgoing state and doesn't jump.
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
    // Play and CrossFade are registered without their layer argument, so calls by name use the
    // default of -1 and search the layers in order.
    r.addMethod<bool, std::string>("Play", [](Animator& a, std::string s) { return a.Play(s); });
    r.addMethod<bool, std::string, float>(
        "CrossFade", [](Animator& a, std::string s, float d) { return a.CrossFade(s, d); });
    TALON_METHOD(GetLayerIndex);
    TALON_METHOD(GetLayerWeight);
    TALON_METHOD(SetLayerWeight);
    r.addMethod<std::string, int>("GetLayerState",
                                  [](Animator& a, int layer) { return a.currentStateName(layer); });
}

// ---------------------------------------------------------------- AnimationSystem

void AnimationSystem::add(Component& c) {
    // A component listed twice would be advanced twice per frame and play at double speed.
    for (const auto& r : items_)
        if (r.get() == &c) return;
    items_.emplace_back(&c);
}

void AnimationSystem::endFrame() {
    // Only dead components and those being removed leave the list. Disabled ones stay in it and
    // are skipped below, so they resume where they stopped.
    std::erase_if(items_, [](const Ref<Component>& r) { return !r || r->isRemoving(); });
    Engine* e = Engine::currentOrNull();
    if (!e) return;
    float dt = e->time().deltaTime;
    // Copy: an evaluation never adds components, but stay safe if one does.
    auto items = items_;
    for (const auto& r : items) {
        Component* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* a = GameObject::as<Animator>(c))
            a->evaluate(dt);
        else if (auto* clip = GameObject::as<ClipAnimation>(c))
            clip->evaluate(dt);
    }
}

} // namespace talon
