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
#include "platform/render/Ray.h"
#include "platform/ui/Fwd.h"

namespace talon {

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
    void update() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // Arms or disarms target selection (the button).
    void Activate_Deacivate_Targets();
    // The strike: half speed, the effect, 100 points, recovery and the spent stock.
    Routine waitForAtatck();
    // Saves and shows the stock and restarts the button's readiness fill.
    void CheckForAttacks();
    Routine RefillButton(Ref<ui::Button> Btn);

    // Shows or hides the button's object; nothing when the button is not set.
    void showButton(bool visible);

    // The quests in which the bird carries what it struck.
    static bool carriesStruckIn(int quest);

  private:
    void setButtonFill(float fill);
    float buttonFill() const;
    void selectByTouch();
    void launch(GameObject& target);
    void approach();
    GameObject* target() const;
    void restoreCameras();
    // Ends an attack whose target vanished: time, cameras, flight and controls come
    // back; the stock is spent only if the blow had landed.
    void abandon(bool struck);
    int purchaseListener_ = 0;
    // A touch that began in a frame, for the next physics step: a frame may run none.
    bool touchPending_ = false;
    Ray touchRay_;
    Ref<GameObject> target_;
    RoutineHandle strike_;
    bool struck_ = false; // the running strike has dealt its blow
};

} // namespace talon
