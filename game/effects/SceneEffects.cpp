/*
 * Moves, spins and switches scene objects from their own update calls, with motion scaled by frame
 * time so that its speed does not depend on the frame rate. The props built on SOmobileFX_Abstract
 * work through the transform its awake caches, so a subclass with its own awake must call the base
 * one. The other components stand alone and share no state.
 */
#include "game/effects/SceneEffects.h"

#include "platform/anim/Animator.h"
#include "platform/anim/ClipAnimation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Text.h"

namespace talon {

void GroundRotate::start() {
    localTransform = Ref<Transform>(&transform());
}

void GroundRotate::update() {
    if (localTransform)
        localTransform->rotate(glm::vec3(0.0f, 1.0f, 0.0f), 5.0f * Time::deltaTime(), Space::World);
}

void SOmobileFX_Abstract::awake() {
    _singleTransform = Ref<Transform>(&transform());
    _singleRenderer = Ref<Renderer>(gameObject().getComponent<Renderer>());
}

void SOmobileFX_MoveBy::update() {
    // A moveby of 2 on x shifts the prop by 1 over half a second, in the direction its own x axis
    // points.
    if (Transform* t = singleTransform()) t->translate(moveby * Time::deltaTime(), Space::Self);
}

void SOmobileFX_Rotate::update() {
    if (Transform* t = singleTransform()) t->rotate(rotation * Time::deltaTime(), Space::Self);
}

void SOMobileFXFlyOutGUI::FlyOutEnded() {
    if (animatedObject)
        if (ClipAnimation* a = animatedObject->getComponent<ClipAnimation>()) a->Play();
    // The label goes even when there is no object to animate.
    Destroy(gameObject(), 2.0f);
}

// Needs a list that is not empty, which update checks before calling, because the current index is
// used without a test.
void ParticleDemoController::show(int hide) {
    const int n = static_cast<int>(_ParticleEffects.size());
    if (GameObject* fx = _ParticleEffects[static_cast<std::size_t>(ParticleToEnable)].get()) {
        fx->setActive(true);
        if (CurrentParticleEffectName)
            CurrentParticleEffectName->text = "Current Particle Effect: " + fx->name();
    }
    // With a single effect, D passes -1 and A passes 1; neither is in the list, so nothing is
    // hidden.
    if (hide >= 0 && hide < n)
        if (GameObject* other = _ParticleEffects[static_cast<std::size_t>(hide)].get())
            other->setActive(false);
}

void ParticleDemoController::update() {
    const int n = static_cast<int>(_ParticleEffects.size());
    if (n == 0) return;
    if (Input::GetKeyDown(KeyCode::D)) {
        // The index stops at the ends instead of wrapping: with three effects, D at index 2 stays
        // there and merely hides index 1 again.
        if (ParticleToEnable < n - 1) ++ParticleToEnable;
        show(ParticleToEnable - 1);
    }
    if (Input::GetKeyDown(KeyCode::A)) {
        if (ParticleToEnable > 0) --ParticleToEnable;
        show(ParticleToEnable + 1);
    }
}

void playAnimation::start() {
    anim = Ref<Animator>(gameObject().getComponentInChildren<Animator>());
}

void playAnimation::update() {
    // Checked every frame, so a state set by something else lasts only until this update next
    // runs.
    if (anim && !anim->isInState("Rex|Stand1B1")) anim->Play("Rex|Stand1B1");
}

TALON_REGISTER(GroundRotate) {}
TALON_REGISTER(SOmobileFX_MoveBy) {
    TALON_FIELD(moveby);
}
TALON_REGISTER(SOmobileFX_Rotate) {
    TALON_FIELD(rotation);
}
TALON_REGISTER(SOMobileFXFlyOutGUI) {
    TALON_FIELD(animatedObject);
    TALON_METHOD(FlyOutEnded);
}
TALON_REGISTER(ParticleDemoController) {
    TALON_FIELD(_ParticleEffects);
    TALON_FIELD(CurrentParticleEffectName);
}
TALON_REGISTER(playAnimation) {}
TALON_REGISTER(FV_Wind) {
    TALON_FIELD(Wind_Intensity);
    TALON_FIELD(Angle_Multipler);
    TALON_FIELD(Shake_Distance);
}
TALON_REGISTER(FXBlock) {
    TALON_FIELD(particlePrefabs);
}

} // namespace talon
