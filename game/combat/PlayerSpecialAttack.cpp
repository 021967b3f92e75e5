/*
 * Runs the attack as a chain of stages spread over frames and physics steps.
 * Activate_Deacivate_Targets arms the selection, update records a touch, and fixedUpdate casts its
 * ray and calls launch. From then on fixedUpdate calls approach while Attack is set, until the
 * bird is close enough to start the waitForAtatck routine, whose handle is kept in strike_. The
 * stages share target_, which may become null at any point, so a chain ends either at the end of
 * the routine or in abandon, and both give back the cameras, the flight controls and normal time.
 */
#include "game/combat/PlayerSpecialAttack.h"

#include "game/combat/EnemyTarget.h"
#include "game/flight/FlightController.h"
#include "game/flight/FlightInputController.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "game/world/GamePlay.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Show.h"
#include "platform/ui/Text.h"

namespace talon {

void PlayerSpecialAttack::start() {
    ins = this;
    anim = gameObject().getComponent<Animator>();
    // The orbit in fixedUpdate moves this camera, so its starting offset is kept for
    // restoreCameras.
    if (OtherCam) camInitialPos = OtherCam->transform().localPosition();
    PreferenceStore* prefs = PreferenceStore::current();
    remainaingAttacks = prefs ? prefs->getInt(SavedState::attack) : 0;
    // A coin purchase of a special-attack pack adds its uses to the stock; the store
    // keeps no count of its own for it.
    if (CurrencyStore* store = CurrencyStore::current())
        purchaseListener_ =
            store->addPurchaseListener([self = Ref<PlayerSpecialAttack>(this)](const ConsumableProduct& p) {
                // Only products with "Attack" in their id count here. The units are used up in the
                // store and added to the stock instead: with 2 left, a pack with a usageCount of 5
                // gives 7, which CheckForAttacks then saves and shows.
                if (!self || p.id.find("Attack") == std::string::npos) return;
                if (CurrencyStore* s = CurrencyStore::current()) s->useConsumable(p.id, p.usageCount);
                self->remainaingAttacks += p.usageCount;
                self->CheckForAttacks();
            });
    CheckForAttacks();
}

void PlayerSpecialAttack::onDestroy() {
    // Zero means that no listener was added, as when start found no store.
    if (purchaseListener_)
        if (CurrencyStore* store = CurrencyStore::current()) store->removePurchaseListener(purchaseListener_);
    purchaseListener_ = 0;
}

void PlayerSpecialAttack::showButton(bool visible) {
    if (AttackBtn) AttackBtn->gameObject().setActive(visible);
}

void PlayerSpecialAttack::setButtonFill(float fill) {
    if (!AttackBtn) return;
    ui::Image* image =
        AttackBtn->image ? AttackBtn->image.get() : AttackBtn->gameObject().getComponent<ui::Image>();
    if (image) image->setFillAmount(fill);
}

// A missing button or image reads as full. RefillButton relies on this: setButtonFill does nothing
// without an image, so a reading below 1 would keep its loop running forever.
float PlayerSpecialAttack::buttonFill() const {
    if (!AttackBtn) return 1.0f;
    ui::Image* image =
        AttackBtn->image ? AttackBtn->image.get() : AttackBtn->gameObject().getComponent<ui::Image>();
    return image ? image->fillAmount() : 1.0f;
}

void PlayerSpecialAttack::CheckForAttacks() {
    if (PreferenceStore* prefs = PreferenceStore::current())
        prefs->setInt(SavedState::attack, remainaingAttacks);
    if (AttacksLeft) AttacksLeft->text = std::to_string(remainaingAttacks);
    if (remainaingAttacks >= 1) {
        setButtonFill(0.0f);
        // Runs on the bird, not on the button: the button is hidden whenever the
        // play controls are, and a hidden object cannot run routines.
        startRoutine(RefillButton(AttackBtn));
    } else {
        // With no stock the image looks full, but the button stays disabled because no refill
        // routine runs to enable it.
        setButtonFill(1.0f);
    }
    if (AttackBtn) AttackBtn->interactable = false;
}

Routine PlayerSpecialAttack::RefillButton(Ref<ui::Button> Btn) {
    Log::info("refill");
    if (buttonFill() >= 0.9f) {
        if (Btn) Btn->interactable = true;
        co_return;
    }
    // From an empty image this takes about twenty steps of 0.05, one after each wait, and the
    // button becomes usable only at the end.
    while (true) {
        if (buttonFill() < 1.0f) {
            co_await talon::wait(0.01f);
            setButtonFill(buttonFill() + 0.05f);
        } else {
            setButtonFill(1.0f);
            if (Btn) Btn->interactable = true;
            co_return;
        }
    }
}

namespace {

void setFlight(bool on) {
    FlightController* fc = FlightController::ins.get();
    if (!fc) return;
    fc->setEnabled(on);
    if (auto* input = fc->gameObject().getComponent<FlightInputController>()) input->setEnabled(on);
}

void setMap(bool on) {
    QuestManager* qm = QuestManager::ins.get();
    if (qm && qm->mapPnl) qm->mapPnl->setEnabled(on);
}

void enableBox(GameObject& go, bool on) {
    if (auto* box = go.getComponent<BoxCollider>()) box->setEnabled(on);
}

} // namespace

bool PlayerSpecialAttack::carriesStruckIn(int quest) {
    switch (quest) {
    case 1:
    case 2:
    case 6:
    case 9:
    case 12:
    case 23:
        return true;
    default:
        return false;
    }
}

void PlayerSpecialAttack::Activate_Deacivate_Targets() {
    FlightController* fc = FlightController::ins.get();
    // Arming needs a bird in flight with nothing in its grip and at least one unit of stock. The
    // same test applies when the call is meant to disarm.
    if (!fc || !fc->isFlying || fc->Picked || remainaingAttacks < 1) return;
    std::vector<EnemyTarget*> targets = Engine::current().findObjectsOfType<EnemyTarget>();
    // Without a creature to select, nothing is toggled, so the player keeps control of the flight.
    if (targets.empty()) return;
    for (EnemyTarget* t : targets)
        t->EnableTarget();
    ActiveAttack = !ActiveAttack;
    // The controller is flipped, not set to a given state, so two calls with the zoom panel hidden
    // leave it as it was.
    if (!isShown(ZoomPnl)) fc->setEnabled(!fc->enabled());
}

GameObject* PlayerSpecialAttack::target() const {
    return target_.get();
}

void PlayerSpecialAttack::update() {
    // Touches are the frame's; the physics step that acts on one may come a frame later.
    // The ray leaves the camera as it is drawn now, the picture the finger was put on;
    // by the physics step a camera easing after the bird has moved on.
    if (ActiveAttack && Input::touchCount() >= 1 && Input::GetTouch(0).phase == TouchPhase::Began) {
        if (Camera* cam = Camera::main()) {
            touchPending_ = true;
            touchRay_ = cam->ScreenPointToRay(Input::GetTouch(0).position);
        }
    }
    // A touch made just before disarming must not launch an attack at the next physics step.
    if (!ActiveAttack) touchPending_ = false;
}

void PlayerSpecialAttack::fixedUpdate() {
    if (touchPending_ && ActiveAttack) {
        touchPending_ = false;
        std::optional<RaycastHit> found = Physics::Raycast(touchRay_.origin, touchRay_.direction);
        if (found && found->collider) {
            hit = *found;
            Log::info("ray");
            Log::info(hit.collider->gameObject().name());
            GameObject& chosen = GamePlay::actorOf(*hit.collider);
            // A touch on anything else leaves the selection armed, so the player can simply touch
            // again.
            if (chosen.compareTag("Respawn")) {
                if (!chosen.getComponent<EnemyTarget>()) return;
                launch(chosen);
            }
        }
    }
    if (Attack) approach();
    // The routine may be inside a wait when the creature vanishes, so it is stopped here and
    // cleaned up at once. A finished strike is not mistaken for a lost target, because the routine
    // clears target_ as its last act.
    if (strike_.running() && !target()) {
        stopRoutine(strike_);
        abandon(struck_);
    }
    // The camera circles the bird once the approach is over, for as long as it is shown. It is
    // aimed again after each move to keep the bird in the centre.
    if (isShown(OtherCam) && !Attack) {
        Transform& cam = OtherCam->transform();
        cam.rotateAround(transform().position(), glm::vec3(0, 1, 0), 1.0f);
        cam.lookAt(transform().position());
    }
}

void PlayerSpecialAttack::launch(GameObject& chosen) {
    target_ = &chosen;
    // This second call disarms the selection. It has to come before the zoom panel is hidden
    // below, because it reads the panel's state to decide whether to flip the flight controller.
    Activate_Deacivate_Targets();
    if (anim) anim->SetBool("StartAttack", true);
    show(OtherCam, true);
    if (OtherCam)
        if (Transform* first = OtherCam->transform().child(0)) first->gameObject().setActive(true);
    show(MainCam, false);
    Attack = true;
    // The box stays off until waitForAtatck turns it on again; a body that ends up carried keeps
    // it off.
    enableBox(chosen, false);
    Log::info(hit.collider ? hit.collider->gameObject().name() : chosen.name());
    if (isShown(ZoomCamera)) {
        show(ZoomCamera, false);
        show(OtherCam, true);
    }
    if (isShown(ZoomPnl)) show(ZoomPnl, false);
    if (isShown(MainPnl)) show(MainPnl, false);
    setMap(false);
    showButton(false);
}

void PlayerSpecialAttack::approach() {
    GameObject* t = target();
    if (!t) {
        abandon(false);
        return;
    }
    // The bird moves 0.2 units per physics step and then turns to the creature's present position,
    // so a moving target is followed. From 10 units away, heading straight at a still target, it
    // needs about 40 steps to come within 2.
    transform().translate(glm::vec3(0, 0, 0.2f));
    transform().lookAt(t->transform().position());
    if (glm::length(t->transform().position() - transform().position()) < 2.0f) {
        if (anim) {
            anim->SetBool("StartAttack", false);
            anim->SetBool("EndAttack", true);
        }
        // Slow motion affects the whole game, so each way out has to undo it: waitForAtatck does
        // so after the blow, abandon when the target is lost.
        Time::setTimeScale(0.5f);
        if (isShown(ZoomCamera)) show(ZoomCamera, false);
        // Clearing this stops fixedUpdate from calling approach again, which would start a second
        // strike.
        Attack = false;
        if (OtherCam)
            if (Transform* first = OtherCam->transform().child(0)) first->gameObject().setActive(false);
        // Reset before the routine starts, because fixedUpdate passes it to abandon to decide
        // whether a unit is spent.
        struck_ = false;
        strike_ = startRoutine(waitForAtatck());
    }
}

// Counted in its own waits, the effect and sound come at 0.5 s, the damage at 1.0, normal speed at
// 1.5, cameras and flight at 4.0, and the panels and the spent unit at 4.5. The target is looked
// up again after a wait before it is used, since it may have gone meanwhile.
Routine PlayerSpecialAttack::waitForAtatck() {
    co_await talon::wait(0.5f);
    if (!target()) co_return abandon(false);
    if (HitParticles)
        if (GameObject* fx =
                Instantiate(HitParticles, target()->transform().position(), templateRotation(HitParticles)))
            Destroy(*fx, 3.0f); // it plays once
    if (atkSound)
        if (auto* audio = gameObject().getComponent<AudioSource>()) audio->PlayOneShot(atkSound);
    co_await talon::wait(0.5f);
    if (!target()) co_return abandon(false);
    if (EnemyAI* ai = EnemyAI::of(*target())) ai->Damage(100, Attacker::Player);
    // From here on the attack costs a unit even if the creature disappears before the routine
    // ends.
    struck_ = true;
    co_await talon::wait(0.5f);
    Time::setTimeScale(1.0f);
    co_await talon::wait(2.5f);

    restoreCameras();
    if (anim) anim->SetBool("EndAttack", false);
    FlightController* fc = FlightController::ins.get();
    QuestManager* qm = QuestManager::ins.get();
    if (GameObject* t = target()) {
        if (qm && carriesStruckIn(qm->currentQuest) && fc && fc->PickPoint) {
            // Zero position and identity rotation relative to the pick point place the body
            // exactly on it. Picked also blocks arming another attack while the bird carries
            // something.
            t->transform().setParent(&fc->PickPoint->transform(), false);
            fc->Picked = true;
            t->transform().setLocalPosition(glm::vec3(0.0f));
            t->transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            if (anim) anim->SetBool("Picked", true);
        } else {
            enableBox(*t, true);
        }
    }
    setFlight(true);
    co_await talon::wait(0.5f);

    if (fc) fc->isGrounded = false;
    show(MainPnl, true);
    setMap(true);
    showButton(true);
    remainaingAttacks -= 1;
    setButtonFill(0.0f);
    CheckForAttacks();
    target_.reset();
}

void PlayerSpecialAttack::restoreCameras() {
    if (isShown(ZoomCamera)) show(ZoomCamera, false);
    show(MainCam, true);
    show(OtherCam, false);
    if (OtherCam) OtherCam->transform().setLocalPosition(camInitialPos);
}

// Reached from both the approach and the strike, so it clears both animator flags whichever was
// set. The creature's box needs no restoring, as the callers come here only when target() is null.
void PlayerSpecialAttack::abandon(bool struck) {
    Log::info("special attack: the target is gone");
    Attack = false;
    Time::setTimeScale(1.0f);
    if (anim) {
        anim->SetBool("StartAttack", false);
        anim->SetBool("EndAttack", false);
    }
    if (OtherCam)
        if (Transform* first = OtherCam->transform().child(0)) first->gameObject().setActive(false);
    restoreCameras();
    setFlight(true);
    show(MainPnl, true);
    setMap(true);
    showButton(true);
    if (struck) remainaingAttacks -= 1;
    CheckForAttacks();
    target_.reset();
}

TALON_REGISTER(PlayerSpecialAttack) {
    TALON_FIELD(anim);
    TALON_FIELD(ActiveAttack);
    TALON_FIELD(Attack);
    TALON_FIELD(MainCam);
    TALON_FIELD(OtherCam);
    TALON_FIELD(HitParticles);
    TALON_FIELD(atkSound);
    TALON_FIELD(ZoomCamera);
    TALON_FIELD(ZoomPnl);
    TALON_FIELD(MainPnl);
    TALON_FIELD(camInitialPos);
    TALON_FIELD(AttacksLeft);
    TALON_FIELD(AttackBtn);
    TALON_FIELD(remainaingAttacks);
    TALON_STATIC(ins);
    TALON_METHOD(Activate_Deacivate_Targets);
    TALON_METHOD(CheckForAttacks);
    // Called by name, the strike has to be handed to startRoutine to run over several frames.
    r.addMethod<void>("waitForAtatck", [](Self& p) { p.startRoutine(p.waitForAtatck()); });
}

} // namespace talon
