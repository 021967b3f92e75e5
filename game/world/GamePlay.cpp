/*
 * Runs the bird's needs and errands: hunger and thirst drain each frame, and trigger contacts with
 * tagged objects become meals, drinks, pick-ups, deliveries and checkpoints. Each finished errand
 * raises a static counter and then asks the quest manager to check progress; a drink pays coins
 * and refills its bar without a counter. Meals and drinks share the action bar and the flags
 * Action and triger. Picking up or dropping switches flight off, and a delayed routine switches it
 * on again. Payments by coins or rewarded video for the revive and the seller also end here.
 */
#include "game/world/GamePlay.h"

#include <algorithm>
#include <cmath>

#include "game/ads/AdsSequence.h"
#include "game/combat/EnemyPickedCheck.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/PlayerHealth.h"
#include "game/combat/PlayerSpecialAttack.h"
#include "game/flight/FlightController.h"
#include "game/flight/FlightInputController.h"
#include "game/quests/QuestManager.h"
#include "game/quests/SavedState.h"
#include "game/world/Seller.h"
#include "game/world/UI_Enabler.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/packages/MeshEffect.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Show.h"
#include "platform/ui/Text.h"

namespace talon {

namespace {

void setFill(const Ref<ui::Image>& image, float fill) {
    if (image) image->setFillAmount(fill);
}

// A missing bar reads as 0, the same as an empty one, so a caller that acts on empty must test the
// reference first, as update() does.
float fillOf(const Ref<ui::Image>& image) {
    return image ? image->fillAmount() : 0.0f;
}

void enableBoxCollider(GameObject& go, bool on) {
    if (BoxCollider* b = go.getComponent<BoxCollider>()) b->setEnabled(on);
}

void letGo(GameObject& item) {
    if (auto* check = item.getComponent<EnemyPickedCheck>()) {
        check->Picked(false);
        check->Dropped = true;
    }
}

// A whole number from a to b, both included.
int between(int a, int b) {
    return Random::range(a, b + 1);
}

} // namespace

bool GamePlay::carriesBodiesIn(int quest) {
    switch (quest) {
    case 1:
    case 6:
    case 9:
    case 12:
    case 23:
        return true;
    default:
        return false;
    }
}

bool GamePlay::carriesItemsIn(int quest) {
    return quest == 2 || quest == 7 || quest == 16;
}

// A contact with an untagged child collider stands for the object that owns the rigid body. A
// tagged child speaks for itself, so a zone fixed to a larger body keeps its own meaning.
GameObject& GamePlay::actorOf(Collider& c) {
    GameObject& own = c.gameObject();
    Rigidbody* rb = c.attachedRigidbody();
    if (rb && &rb->gameObject() != &own && own.compareTag("Untagged")) return rb->gameObject();
    return own;
}

bool GamePlay::alliesCountIn(int quest) {
    return quest == 4 || quest == 14 || quest == 20;
}

QuestManager* GamePlay::manager() const {
    return questManager ? questManager.get() : QuestManager::ins.get();
}

// Without a quest manager the result is -1, which matches none of the quest lists, so no pick-up
// is offered and no checkpoint counts.
int GamePlay::quest() const {
    QuestManager* qm = manager();
    return qm ? qm->currentQuest : -1;
}

Animator* GamePlay::animator() const {
    return gameObject().getComponent<Animator>();
}

bool GamePlay::carrying() const {
    FlightController* fc = FlightController::ins.get();
    return fc && fc->Picked;
}

// The carried item is not stored anywhere: it is whatever is child 0 of the pick point. Another
// child placed ahead of it would be taken for the item.
GameObject* GamePlay::carried() const {
    FlightController* fc = FlightController::ins.get();
    if (!fc || !fc->PickPoint) return nullptr;
    Transform* first = fc->PickPoint->transform().child(0);
    return first ? &first->gameObject() : nullptr;
}

// Switches the controller and its input component together. The seller, revive and zoom code
// switches the controller alone.
void GamePlay::setFlight(bool on) {
    FlightController* fc = FlightController::ins.get();
    if (!fc) return;
    fc->setEnabled(on);
    if (auto* input = fc->gameObject().getComponent<FlightInputController>()) input->setEnabled(on);
}

void GamePlay::showAttackButton(bool visible) {
    if (auto* s = gameObject().getComponent<PlayerSpecialAttack>()) s->showButton(visible);
}

void GamePlay::showPlayControls(bool visible) {
    QuestManager* qm = manager();
    if (qm) show(qm->GameBtns, visible);
    if (qm && qm->mapPnl) qm->mapPnl->setEnabled(visible);
    showAttackButton(visible);
}

// The enabled flag of the button's animator doubles as the mark that the bird is at a drop point.
// update() reads it so that a press of f there is left to delivery() and is not taken as a free
// drop.
bool GamePlay::dropHintOn() const {
    if (!dropBtn) return false;
    Animator* a = dropBtn->getComponent<Animator>();
    return a && a->enabled();
}

void GamePlay::setDropHint(bool on) {
    if (!dropBtn) return;
    if (Animator* a = dropBtn->getComponent<Animator>()) a->setEnabled(on);
    if (Transform* hint = dropBtn->transform().child(1)) hint->gameObject().setActive(on);
}

void GamePlay::faceTowards(const GameObject& target) {
    glm::vec3 to = target.transform().position();
    // Turn about the vertical only, so the bird does not pitch into the ground.
    to.y = transform().position().y;
    // With the target straight above or below, no direction is left once the height is levelled,
    // so the bird keeps its heading.
    if (glm::length(to - transform().position()) > 1e-4f) transform().lookAt(to);
}

void GamePlay::addCoins(int amount) {
    if (CurrencyStore* c = CurrencyStore::current()) c->add(CurrencyStore::coins, amount);
    // The amount has already gone to the store, so UpdateScore gets 0. Coins paid this way are not
    // added here to currentScore, the sum that the double reward is based on.
    if (QuestManager* qm = manager()) qm->UpdateScore(0);
}

// ---------------------------------------------------------------- first frame, frames

void GamePlay::start() {
    questManager = QuestManager::ins;
    Time::setTimeScale(1.0f);
    mainModel = &gameObject();

    show(eat, false);
    if (ActionBar) {
        ActionBar->gameObject().setActive(false);
        ActionBar->setFillAmount(0.0f);
    }
    picked = false;

    PreferenceStore* prefs = PreferenceStore::current();
    int n = prefs ? prefs->getInt(SavedState::setTexture) : 0;
    // Skin 0 applies nothing. A number past the list, or one whose slot is empty, leaves the model
    // alone and logs a warning.
    if (n > 0) {
        if (n < static_cast<int>(PlayerMeshEffects.size()) && PlayerMeshEffects[n]) {
            PlayerMeshEffects[n]->setActive(true);
            if (auto* effect = PlayerMeshEffects[n]->getComponent<MeshEffect>()) effect->apply(gameObject());
        } else {
            Log::warning("GamePlay: no bird skin " + std::to_string(n) + "; the bird keeps its own look");
        }
    }
}

void GamePlay::update() {
    // pickUp() does not show the drop button; this line does, and it also brings the button back
    // if leaving a body has hidden it during the carry.
    if (carrying() && dropBtn && !dropBtn->activeSelf()) show(dropBtn, true);
    if (carrying() && Input::GetKeyDown('f') && !dropHintOn()) dropAnywhere();

    QuestManager* qm = manager();
    // With either panel up the bars stand still, and an empty bar does not ask for a revive again.
    if (qm && (isShown(qm->FailurePanel) || isShown(qm->RevivePnl))) return;

    // One empty bar is enough. A bar that is not set in the scene does not count as empty.
    if ((EatStatusBar && EatStatusBar->fillAmount() <= 0.0f) ||
        (DrinkStatusBar && DrinkStatusBar->fillAmount() <= 0.0f)) {
        if (qm) qm->OpenRevive();
        return;
    }
    float drain = drainRate * Time::deltaTime();
    setFill(EatStatusBar, fillOf(EatStatusBar) - drain);
    setFill(DrinkStatusBar, fillOf(DrinkStatusBar) - drain);
}

// Frees the item wherever the bird is. Unlike delivery(), it turns the box collider back on so the
// item can be picked again, and it changes neither DropCount nor the coins.
void GamePlay::dropAnywhere() {
    show(dropBtn, false);
    show(eat, false);
    if (Animator* a = animator()) a->SetBool("Picked", false);
    if (FlightController* fc = FlightController::ins.get()) fc->Picked = false;
    setFlight(false);

    if (GameObject* item = carried()) {
        item->transform().setParent(nullptr, true);
        if (auto* rb = item->getComponent<Rigidbody>()) rb->isKinematic = false;
        enableBoxCollider(*item, true);
        Log::info("dropped " + item->name());
        letGo(*item);
    }
    startRoutine(hold());
}

// ---------------------------------------------------------------- triggers

void GamePlay::onTriggerEnter(Collider& other) {
    GameObject& o = actorOf(other);
    if (isShown(dropBtn) && !dropHintOn() && o.compareTag("DropPoint")) setDropHint(true);

    int q = quest();
    // Allies count in quests 4, 14 and 20; in quest 18 the checkpoint is found by the object's
    // name, not by its tag.
    bool checkpoint = (alliesCountIn(q) && o.compareTag("Ally")) || (q == 18 && o.name() == "Nest");
    if (!checkpoint) return;
    // The checkpoint counts once.
    enableBoxCollider(o, false);
    CheckPoint += 1;
    QuestManager* qm = manager();
    if (qm) qm->CheckLevelProgress();
    if (qm && qm->WinParticles) {
        if (GameObject* fx = Engine::current().scenes().instantiate(qm->WinParticles, transform().position(),
                                                                    templateRotation(qm->WinParticles)))
            Destroy(*fx, 1.5f);
    }
}

void GamePlay::onTriggerStay(Collider& other) {
    // A block may remove or re-parent other; each block tests that it is still there.
    Ref<Collider> ref(&other);
    bodiesAndItems(other);
    if (ref) delivery(*ref);
    if (ref) drinking(*ref);
}

// Offers and carries out eating and picking for one contact. A meal spans many calls: the key
// press sets Action, that call and later ones fill the bar, and finishMeal() runs once the fill
// passes actionDone.
void GamePlay::bodiesAndItems(Collider& other) {
    GameObject& o = actorOf(other);
    bool dead = o.compareTag("Dead");
    bool item = o.compareTag("Pickable");
    // A carrying bird can neither eat nor pick, which keeps a second item from being hung on the
    // pick point.
    if ((!dead && !item) || carrying()) return;
    FlightController* fc = FlightController::ins.get();
    bool grounded = fc && fc->isGrounded;
    bool flying = fc && fc->isFlying;
    int q = quest();

    bool canEat = dead && grounded;
    if (!Action && canEat) show(eat, true);
    // A body qualifies by its EnemyTarget component, an item by its tag. In quest 6 a body with
    // that component can be picked in flight; in quest 2 a Pickable item can, but a body cannot.
    bool canPick =
        flying && ((o.getComponent<EnemyTarget>() && carriesBodiesIn(q)) || (item && carriesItemsIn(q)));
    show(pickBtn, canPick);

    // Keys act only where their button is offered, so a keyboard cannot eat an item
    // in flight or pick outside the carrying quests.
    bool started = false;
    // triger stays set from the press until the meal or drink is finished, so pressing again does
    // not restart the clip or the cameras.
    if (Input::GetKeyDown('e') && !triger && canEat) {
        triger = true;
        if (ActionBar) ActionBar->gameObject().setActive(true);
        show(mainCam, false);
        show(EatCam, true);
        if (dead) faceTowards(o);
        if (Animator* a = animator()) a->Play("Eat");
        showPlayControls(false);
        Action = true;
        started = true;
    }
    if (Action) {
        setFill(ActionBar, fillOf(ActionBar) + actionRate * Time::deltaTime());
        if (fillOf(ActionBar) > actionDone) finishMeal(o);
        // While an action runs, the pick key is not looked at.
        return;
    }
    if (!started && Input::GetKeyDown('p') && canPick) pickUp(o);
}

void GamePlay::finishMeal(GameObject& meal) {
    EatCount += 1;
    QuestManager* qm = manager();
    if (qm) qm->CheckLevelProgress();
    setFill(EatStatusBar, fillOf(EatStatusBar) + mealRefill);
    // The buttons and the map return at once below, but the main camera comes back when this
    // routine has waited.
    startRoutine(waitForCam());
    if (ActionBar) ActionBar->gameObject().setActive(false);
    triger = false;
    if (qm) {
        // currentScore holds this attempt's earnings, which a double reward pays out once more, so
        // it is raised separately from the UpdateScore call.
        qm->currentScore += mealCoins;
        qm->UpdateScore(mealCoins);
    }
    setFill(ActionBar, 0.0f);
    show(eat, false);
    showPlayControls(true);
    Action = false;
    Destroy(meal);
}

void GamePlay::pickUp(GameObject& item) {
    show(eat, false);
    show(pickBtn, false);
    // delivery() leaves this collider off, while dropAnywhere() turns it on again.
    enableBoxCollider(item, false);
    faceTowards(item);
    Animator* a = animator();
    if (a) a->Play("Pick");
    if (auto* rb = item.getComponent<Rigidbody>()) {
        rb->useGravity = true;
        // A body let go of elsewhere is dynamic; carried, it must follow the bird.
        rb->isKinematic = true;
    }
    if (a) a->SetBool("Picked", true);
    FlightController* fc = FlightController::ins.get();
    if (fc && fc->PickPoint) {
        // Hanging the item on the pick point and clearing its local position and rotation puts it
        // exactly at that point. carried() later finds it through this parent link.
        item.transform().setParent(&fc->PickPoint->transform(), false);
        item.transform().setLocalPosition(glm::vec3(0.0f));
        item.transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    if (fc) fc->Picked = true;
    // Flight stays off while the pick clip plays; hold(), started at the end, switches it on a
    // second later.
    setFlight(false);
    // The first child of a Pickable item is hidden for the carry; delivery() destroys that child
    // when it pays for the item.
    if (item.compareTag("Pickable"))
        if (Transform* first = item.transform().child(0)) first->gameObject().setActive(false);
    if (auto* check = item.getComponent<EnemyPickedCheck>()) {
        check->Picked(true);
        check->Dropped = false;
    }
    startRoutine(hold());
}

void GamePlay::delivery(Collider& other) {
    if (!actorOf(other).compareTag("DropPoint") || !carrying() || !Input::GetKeyDown('f')) return;
    show(dropBtn, false);
    show(eat, false);
    // The item must be looked up before it is unparented, because afterwards the pick point no
    // longer leads to it.
    GameObject* item = carried();
    if (item) {
        item->transform().setParent(nullptr, true);
        if (auto* rb = item->getComponent<Rigidbody>()) {
            rb->useGravity = true;
            rb->isKinematic = false;
        }
        // Delivered: it cannot be picked again.
        enableBoxCollider(*item, false);
        // Without EnemyTarget a body fails the pick test in bodiesAndItems(), so this closes the
        // second way to pick it again.
        if (auto* target = item->getComponent<EnemyTarget>()) Destroy(*target);
    }
    if (Animator* a = animator()) a->SetBool("Picked", false);
    if (FlightController* fc = FlightController::ins.get()) fc->Picked = false;
    if (item) letGo(*item);
    // A body pays 50 to 99 coins and stays in view for 20 seconds before it is removed.
    if (item && item->compareTag("Dead") && item->getComponent<EnemyPickedCheck>()) {
        addCoins(between(50, 99));
        Destroy(*item, 20.0f);
    }
    if (item && item->compareTag("Pickable")) {
        // Payment of 40 to 79 coins hangs on the label: an item without one still counts as a drop
        // but pays nothing.
        if (UI_Enabler* label = item->getComponentInChildren<UI_Enabler>(true)) {
            if (Transform* first = item->transform().child(0)) Destroy(first->gameObject());
            Destroy(label->gameObject());
            addCoins(between(40, 79));
        }
    }
    startRoutine(hold());
    DropCount += 1;
    if (QuestManager* qm = manager()) qm->CheckLevelProgress();
}

// Works like a meal, but with its own key and without changing cameras. Eating comes first: while
// the eat button is shown, the drink button is hidden and a drink cannot be started.
void GamePlay::drinking(Collider& other) {
    FlightController* fc = FlightController::ins.get();
    if (!actorOf(other).compareTag("Drink") || !fc || !fc->isGrounded) return;
    if (!Action) show(drinkBtn, !isShown(eat));

    if (Input::GetKeyDown('d') && !triger && !isShown(eat)) {
        showPlayControls(false);
        triger = true;
        if (ActionBar) ActionBar->gameObject().setActive(true);
        Action = true;
        if (Animator* a = animator()) a->Play("Eat");
    }
    if (!Action) return;
    setFill(ActionBar, fillOf(ActionBar) + actionRate * Time::deltaTime());
    // Until the fill passes actionDone, each call ends here; the lines below run once per drink.
    if (fillOf(ActionBar) <= actionDone) return;

    setFill(DrinkStatusBar, fillOf(DrinkStatusBar) + drinkRefill);
    if (ActionBar) ActionBar->gameObject().setActive(false);
    showAttackButton(false);
    show(drinkBtn, false);
    Action = false;
    triger = false;
    setFill(ActionBar, 0.0f);
    show(eat, false);
    addCoins(between(25, 59));
    QuestManager* qm = manager();
    if (qm) show(qm->GameBtns, true);
    if (qm && qm->mapPnl) qm->mapPnl->setEnabled(true);
}

void GamePlay::onTriggerExit(Collider& other) {
    GameObject& o = actorOf(other);
    if (o.compareTag("Dead")) {
        show(eat, false);
        if (ActionBar) ActionBar->gameObject().setActive(false);
        show(pickBtn, false);
        show(dropBtn, false);
        // The eating camera goes back to its stored pose at once; waitForCam() then hides it after
        // its delay.
        if (EatCam && eatCamInitialPos) {
            EatCam->transform().setLocalPosition(eatCamInitialPos->localPosition());
            EatCam->transform().setLocalRotation(eatCamInitialPos->localRotation());
        }
        startRoutine(waitForCam());
    } else if (o.compareTag("Drink")) {
        show(drinkBtn, false);
        if (ActionBar) ActionBar->gameObject().setActive(false);
    } else if (o.compareTag("DropPoint")) {
        setDropHint(false);
    } else if (o.compareTag("Pickable")) {
        show(pickBtn, false);
    }
}

// ---------------------------------------------------------------- operations, routines

void GamePlay::shutPanals() {
    // showPlayControls(true) does not bring these three buttons back. Eat and pick return with the
    // next fitting contact, and update() shows the drop button while something is carried.
    for (const Ref<GameObject>* b : {&eat, &pickBtn, &dropBtn})
        show(*b, false);
    QuestManager* qm = manager();
    if (qm && qm->mapPnl) qm->mapPnl->setEnabled(false);
    showAttackButton(false);
    if (qm) show(qm->GameBtns, false);
}

// The argument is ignored: each call flips the flight controller, except during a special attack,
// when it is switched off whatever its state was.
void GamePlay::zoomInOut(bool) {
    FlightController* fc = FlightController::ins.get();
    if (!fc) return;
    auto* special = gameObject().getComponent<PlayerSpecialAttack>();
    if (special && special->ActiveAttack)
        fc->setEnabled(false);
    else
        fc->setEnabled(!fc->enabled());
}

Routine GamePlay::hold() {
    co_await talon::wait(1.0f);
    setFlight(true);
    if (FlightController* fc = FlightController::ins.get()) {
        // With both flags cleared the bird counts as neither grounded nor flying, so eating,
        // drinking and picking wait until a flag is set again.
        fc->isGrounded = false;
        fc->isFlying = false;
    }
}

Routine GamePlay::waitForCam() {
    co_await talon::wait(1.5f);
    // The pose is reset before the camera is hidden, so the next close-up starts from the same
    // place.
    if (EatCam && eatCamInitialPos) {
        EatCam->transform().setLocalPosition(eatCamInitialPos->localPosition());
        EatCam->transform().setLocalRotation(eatCamInitialPos->localRotation());
    }
    show(EatCam, false);
    show(mainCam, true);
    QuestManager* qm = manager();
    if (qm) show(qm->GameBtns, true);
    if (qm && qm->mapPnl) qm->mapPnl->setEnabled(true);
}

// ---------------------------------------------------------------- offers

void GamePlay::onEnable() {
    // The event belongs to the class and can outlive this bird, so onDisable() has to remove the
    // same object and method pair.
    AdsSequence::onRewardedVideoAdCompletedEvent.subscribe(
        EventHandler::of(this, &GamePlay::onRewardedVideoCompleted));
}

void GamePlay::onDisable() {
    AdsSequence::onRewardedVideoAdCompletedEvent.unsubscribe(
        EventHandler::of(this, &GamePlay::onRewardedVideoCompleted));
}

void GamePlay::WatchVideo(int Option) {
    if (AdsSequence::instance) AdsSequence::instance->ShowRewardedAds(3);
    // The offer is remembered until a video completes; a new request replaces one that has not
    // been paid yet.
    choice = Option;
}

void GamePlay::onRewardedVideoCompleted() {
    // A video pays for the offer it was asked for once; a later video asked for
    // elsewhere (an ad trigger of the scene) must not pay that offer again.
    int paid = choice;
    choice = 0;
    QuestManager* qm = manager();
    switch (paid) {
    case choiceRevive:
        HealPlayer(false);
        break;
    case choiceSeller:
        sellerPaid("sold with video");
        break;
    case choiceDouble:
        if (!qm) break;
        // The order matters: with 30 coins earned, 30 more are paid and then the shown sum becomes
        // 60. Doubling first would pay 60 more.
        qm->UpdateScore(qm->currentScore);
        qm->currentScore *= 2;
        for (const Ref<ui::Text>& t : {qm->CurrentScore, qm->scoreOnSuccess})
            if (t) t->text = std::to_string(qm->currentScore);
        Log::info("double reward");
        break;
    case choiceCoins:
        if (qm) qm->UpdateScore(videoCoins);
        Log::info("coins with video");
        break;
    default:
        break;
    }
}

void GamePlay::HealPlayer(bool withCoins) {
    QuestManager* qm = manager();
    auto* health = gameObject().getComponent<PlayerHealth>();
    int s = health ? static_cast<int>(std::floor(health->startingHealth)) : 0;
    int h = health ? static_cast<int>(std::floor(health->currentHealth)) : 0;
    int k = 0;
    if (withCoins) {
        // With too few coins the shop is opened and nothing else changes here: health, bars and
        // the bird's tag stay as they were. Exactly reviveCoins is enough.
        if (!qm || qm->TotalScore < reviveCoins) {
            if (qm) qm->GoToShop();
            return;
        }
        setFill(EatStatusBar, 0.9f);
        setFill(DrinkStatusBar, 0.9f);
        Log::info("Revive with coins");
        qm->UpdateScore(-reviveCoins);
        k = 70;
    } else {
        setFill(EatStatusBar, 0.8f);
        setFill(DrinkStatusBar, 0.8f);
        Log::info("revive with video");
        k = 40;
    }
    // Both bars were refilled above before the panel closes; with one still empty, update() would
    // ask for the revive again.
    if (qm) show(qm->RevivePnl, false);
    showPlayControls(true);
    if (FlightController* fc = FlightController::ins.get()) fc->setEnabled(true);
    // Triggers such as the food zone recognise the bird by this tag.
    gameObject().setTag("Player");
    // Adds a share of full health, capped at full. With 100 as the start, a bird at 0 comes back
    // with 70 for coins or 40 for a video; at 50, coins give min(120, 100) = 100.
    if (health) health->currentHealth = static_cast<float>(std::min(h + (s * k) / 100, s));
    Time::setTimeScale(1.0f);
}

// Inside this class the member Seller hides the type of the same name, so the type is written with
// its namespace.
talon::Seller* GamePlay::seller() const {
    return Seller ? Seller->getComponent<talon::Seller>() : nullptr;
}

void GamePlay::BuyGemsWithCoins() {
    talon::Seller* at = seller();
    QuestManager* qm = manager();
    if (!at || !qm) return;
    // A balance equal to the price is enough. The coins are taken before the sale is booked.
    if (qm->TotalScore < at->price) {
        qm->GoToShop();
        return;
    }
    qm->UpdateScore(-at->price);
    sellerPaid("sold with coins");
}

// The common end of a coin and a video purchase. A sale counts as a checkpoint, and Sold keeps
// CloseBuyPnl() from showing the talk button again.
void GamePlay::sellerPaid(const char* how) {
    show(gemsBoughtPnl, true);
    show(BuyGemsPnl, false);
    CheckPoint += 1;
    if (QuestManager* qm = manager()) qm->CheckLevelProgress();
    Log::info(how);
    if (talon::Seller* at = seller()) {
        at->Sold = true;
        show(at->TalkBtn, false);
    }
}

void GamePlay::OpenToBuy() {
    show(BuyGemsPnl, true);
    shutPanals();
    // The talk button waits behind the offer; it comes back on closing unless sold.
    if (talon::Seller* at = seller()) show(at->TalkBtn, false);
    // The eating camera also serves as the close-up for the seller; CloseBuyPnl() switches back
    // without waiting.
    show(mainCam, false);
    show(EatCam, true);
    if (FlightController* fc = FlightController::ins.get()) fc->setEnabled(false);
}

void GamePlay::CloseBuyPnl() {
    show(BuyGemsPnl, false);
    show(gemsBoughtPnl, false);
    showPlayControls(true);
    if (talon::Seller* at = seller(); at && !at->Sold) show(at->TalkBtn, true);
    show(mainCam, true);
    show(EatCam, false);
    if (FlightController* fc = FlightController::ins.get()) fc->setEnabled(true);
    // Too few coins for the seller untagged the bird for the coin offer; back in play
    // it must be found by creatures and zones again (a downed bird stays untagged).
    QuestManager* qm = manager();
    if (qm && !isShown(qm->RevivePnl) && !isShown(qm->FailurePanel)) qm->TagPlayer(true);
}

TALON_REGISTER(GamePlay) {
    TALON_FIELD(questManager);
    TALON_FIELD(mainModel);
    TALON_FIELD(mainCam);
    TALON_FIELD(PlayerMeshEffects);
    TALON_FIELD(EatCam);
    TALON_FIELD(BuyGemsPnl);
    TALON_FIELD(gemsBoughtPnl);
    TALON_FIELD(eatCamInitialPos);
    TALON_FIELD(eat);
    TALON_FIELD(drinkBtn);
    TALON_FIELD(pickBtn);
    TALON_FIELD(dropBtn);
    TALON_FIELD(ActionBar);
    TALON_FIELD(EatStatusBar);
    TALON_FIELD(DrinkStatusBar);
    TALON_FIELD(Action);
    TALON_FIELD(picked);
    TALON_FIELD(triger);
    // These counters belong to the class, not to one bird, and start() leaves their values alone.
    TALON_STATIC(EatCount);
    TALON_STATIC(DropCount);
    TALON_STATIC(FindCount);
    TALON_STATIC(CheckPoint);
    TALON_FIELD(Seller);
    TALON_FIELD(choice);
    TALON_METHOD(shutPanals);
    TALON_METHOD(zoomInOut);
    TALON_METHOD(WatchVideo);
    TALON_METHOD(HealPlayer);
    TALON_METHOD(BuyGemsWithCoins);
    TALON_METHOD(OpenToBuy);
    TALON_METHOD(CloseBuyPnl);
    TALON_METHOD(onRewardedVideoCompleted);
    // Calling a routine by name has to pass it to startRoutine, so these two are registered
    // through small wrappers.
    r.addMethod<void>("hold", [](Self& g) { g.startRoutine(g.hold()); });
    r.addMethod<void>("waitForCam", [](Self& g) { g.startRoutine(g.waitForCam()); });
}

} // namespace talon
