#include "platform/render/PoseInterpolation.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace talon {

namespace {

// The enabled interpolations: few (the player's bird), so a list beats a map.
std::vector<PoseInterpolation*>& live() {
    static std::vector<PoseInterpolation*> list;
    return list;
}

// Positions written back by physics match exactly; a placement by game code does not.
constexpr float kSamePlace = 1e-4f;

} // namespace

PoseInterpolation::~PoseInterpolation() {
    forget();
}

void PoseInterpolation::forget() {
    std::erase(live(), this);
    hasStep_ = stepping_ = false;
}

void PoseInterpolation::onEnable() {
    if (std::find(live().begin(), live().end(), this) == live().end()) live().push_back(this);
    if (!routine_.running()) routine_ = startRoutine(followSteps());
}

void PoseInterpolation::onDisable() {
    forget();
}

void PoseInterpolation::fixedUpdate() {
    // Physics-step callbacks run before the step moves the body.
    from_ = transform().position();
    fromRot_ = transform().rotation();
    stepping_ = true;
}

Routine PoseInterpolation::followSteps() {
    for (;;) {
        co_await nextFixedStep(); // resumes after the step has moved the body
        if (!stepping_) continue;
        stepping_ = false;
        to_ = transform().position();
        toRot_ = transform().rotation();
        stepEnd_ = Engine::current().time().fixedTime;
        hasStep_ = glm::distance(from_, to_) <= maxStepDistance;
    }
}

float PoseInterpolation::share() const {
    const TimeState& time = Engine::current().time();
    double step = time.fixedDeltaTime;
    if (step <= 0.0) return 1.0f;
    return static_cast<float>(std::clamp((time.time - stepEnd_) / step, 0.0, 1.0));
}

glm::vec3 PoseInterpolation::renderPosition() const {
    glm::vec3 p = transform().position();
    if (!hasStep_ || !isActiveAndEnabled()) return p;
    // Moved by game code since the step: show where it was put.
    if (glm::distance(p, to_) > kSamePlace) return p;
    return from_ + (to_ - from_) * share();
}

glm::quat PoseInterpolation::renderRotation() const {
    glm::quat r = transform().rotation();
    if (!blendRotation || !hasStep_ || !isActiveAndEnabled()) return r;
    // Turned by game code since the step (or placed): show it as it was put.
    if (std::abs(glm::dot(r, toRot_)) < 1.0f - 1e-6f ||
        glm::distance(transform().position(), to_) > kSamePlace)
        return r;
    return glm::slerp(fromRot_, toRot_, share());
}

glm::quat PoseInterpolation::renderRotation(const Transform& t) {
    for (const PoseInterpolation* p : live())
        if (&p->transform() == &t) return p->renderRotation();
    return t.rotation();
}

glm::vec3 PoseInterpolation::renderOffset(const Transform& t) {
    if (live().empty()) return glm::vec3(0.0f);
    for (const Transform* a = &t; a; a = a->parent())
        for (const PoseInterpolation* p : live())
            if (&p->transform() == a) return p->renderPosition() - a->position();
    return glm::vec3(0.0f);
}

glm::mat4 PoseInterpolation::renderMatrix(const Transform& t) {
    glm::vec3 offset = renderOffset(t);
    glm::mat4 m = t.localToWorldMatrix();
    if (offset == glm::vec3(0.0f)) return m;
    return glm::translate(glm::mat4(1.0f), offset) * m;
}

TALON_REGISTER(PoseInterpolation) {
    TALON_FIELD(maxStepDistance);
    TALON_FIELD(blendRotation);
    TALON_METHOD(renderPosition);
}

} // namespace talon
