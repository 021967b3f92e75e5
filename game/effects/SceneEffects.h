// Small decorative and demonstration components for the scenes: spinning and drifting
// props, a fly-out effect, a switcher for effect objects, a creature pinned to one
// animation, and the plain records other parts read (wind, effect lists, mesh
// effects, field separators).
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/packages/MeshEffect.h" // ME_MeshMaterialEffect, the effects package's record
#include "platform/render/Material.h"
#include "platform/ui/Fwd.h"

namespace talon {

class Animator;
class Renderer;

// Turns about the world up axis at 5 degrees per second of game time.
class GroundRotate : public Behaviour {
    TALON_COMPONENT(GroundRotate)
  public:
    void start() override;
    void update() override;

  private:
    Ref<Transform> localTransform;
};

// Base of the moving props: caches its own transform and renderer when created.
class SOmobileFX_Abstract : public Behaviour {
  public:
    void awake() override;
    Transform* singleTransform() const { return _singleTransform.get(); }
    Renderer* singleRenderer() const { return _singleRenderer.get(); }

  private:
    Ref<Transform> _singleTransform;
    Ref<Renderer> _singleRenderer;
};

// Drifts by moveby metres per second along its own axes.
class SOmobileFX_MoveBy : public SOmobileFX_Abstract {
    TALON_COMPONENT(SOmobileFX_MoveBy)
  public:
    glm::vec3 moveby{0.0f};
    void update() override;
};

// Spins by rotation degrees per second about its own axes.
class SOmobileFX_Rotate : public SOmobileFX_Abstract {
    TALON_COMPONENT(SOmobileFX_Rotate)
  public:
    glm::vec3 rotation{0.0f};
    void update() override;
};

// For an animation event: plays the animated object's default clip, then removes its
// own object 2 s later.
class SOMobileFXFlyOutGUI : public SOmobileFX_Abstract {
    TALON_COMPONENT(SOMobileFXFlyOutGUI)
  public:
    Ref<GameObject> animatedObject;
    void FlyOutEnded();
};

// Steps through effect objects with D (next) and A (previous), showing one at a time
// and naming it on a label.
class ParticleDemoController : public Behaviour {
    TALON_COMPONENT(ParticleDemoController)
  public:
    std::vector<Ref<GameObject>> _ParticleEffects;
    Ref<ui::Text> CurrentParticleEffectName;

    std::vector<Ref<GameObject>>& ParticleEffects() { return _ParticleEffects; }
    int shown() const { return ParticleToEnable; }
    void update() override;

  private:
    void show(int hide);
    int ParticleToEnable = 0;
};

// Holds a creature's model in the "Rex|Stand1B1" state.
class playAnimation : public Behaviour {
    TALON_COMPONENT(playAnimation)
  public:
    Ref<Animator> anim;
    void start() override;
    void update() override;
};

// Wind for the vegetation sway, read from the object named "FV_WindZone".
class FV_Wind : public Component {
    TALON_COMPONENT(FV_Wind)
  public:
    float Wind_Intensity = 0.73f;
    float Angle_Multipler = 1.45f;
    float Shake_Distance = 0.8f;
};

// A list of effect templates kept with a scene object.
class FXBlock : public Component {
    TALON_COMPONENT(FXBlock)
  public:
    std::vector<Template> particlePrefabs;
};

// A titled separator shown with a field in the scene tools; no run-time behaviour.
struct SeparatorAttribute {
    std::string title;
    SeparatorAttribute() = default;
    explicit SeparatorAttribute(std::string t) : title(std::move(t)) {}
};

// In a component's registration: the field listed next opens a group in the F1
// inspector, under the separator's title.
template <typename T> TypeBuilder<T>& operator<<(TypeBuilder<T>& r, const SeparatorAttribute& s) {
    return r.separator(s.title);
}

} // namespace talon
