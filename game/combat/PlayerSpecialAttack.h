// The bird's targeted special attack: armed in flight with its button, every
// selectable creature shows its target icon, a touch on one launches the approach,
// the attack camera takes over, the strike runs at half speed and deals 100 points,
// and in the carrying quests the bird then holds the body. The stock is saved in
// "Attack"; one unit is spent per completed strike.
#pragma once
#include <glm/glm.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Physics.h"

namespace talon {

namespace ui {
class Button;
class Text;
} // namespace ui
class Animator;

class PlayerSpecialAttack : public Behaviour {
    TALON_COMPONENT(PlayerSpecialAttack)
  public:
    Ref<Animator> anim;
    // Target selection is armed.
    bool ActiveAttack = false;
    // The last touch ray; its collider is the running attack's target.
    RaycastHit hit;
    // The approach flight is running.
    bool Attack = false;
    Ref<GameObject> MainCam;
    // The attack camera; its first child shows during the approach.
    Ref<GameObject> OtherCam;
    Template HitParticles;
    AudioClip atkSound;
    Ref<GameObject> ZoomCamera;
    Ref<GameObject> ZoomPnl;
    Ref<GameObject> MainPnl;
    glm::vec3 camInitialPos{0.0f};
    Ref<ui::Text> AttacksLeft;
    // The fill of its image shows readiness.
    Ref<ui::Button> AttackBtn;
    int remainaingAttacks = 0;
    static inline Ref<PlayerSpecialAttack> ins;

    void start() override;
    void onDestroy() override;

    // Arms or disarms target selection (the button) .
    void Activate_Deacivate_Targets();
    // Saves and shows the stock and restarts the button's readiness fill.
    void CheckForAttacks();
    Routine RefillButton(Ref<ui::Button> Btn);

    // Shows or hides the button's object; nothing when the button is not set.
    void showButton(bool visible);

  private:
    void setButtonFill(float fill);
    float buttonFill() const;
    int purchaseListener_ = 0;
};

} // namespace talon
