// The bird's interaction controller: turns contact with tagged volumes into the bird's
// actions in the world (eating bodies, picking up and carrying bodies and items,
// delivering them at drop points or dropping them anywhere, drinking, checkpoints),
// drains hunger and thirst, pays for meals, deliveries and drinks, and holds the
// quest's progress counters.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/ui/Fwd.h"

namespace talon {

class Animator;
class Collider;
class FlightController;
class QuestManager;
class Seller;

class GamePlay final : public Behaviour {
    TALON_COMPONENT(GamePlay)
  private:
    Ref<QuestManager> questManager;
    Ref<GameObject> mainModel;

  public:
    Ref<GameObject> mainCam;
    // Bird skins by the shop's bird index ("setTexture"); entry 0 is not used.
    std::vector<Ref<GameObject>> PlayerMeshEffects;
    Ref<GameObject> EatCam;
    // The seller's offer panel and its thank-you panel.
    Ref<GameObject> BuyGemsPnl;
    Ref<GameObject> gemsBoughtPnl;
    // Its local position and rotation are the eat camera's rest pose.
    Ref<Transform> eatCamInitialPos;
    Ref<GameObject> eat;
    Ref<GameObject> drinkBtn;
    Ref<GameObject> pickBtn;
    // Its animator is enabled while the bird is inside a drop point; its second child
    // is the hint shown then.
    Ref<GameObject> dropBtn;
    Ref<ui::Image> ActionBar;
    // Hunger and thirst: 1 is full, 0 is starved.
    Ref<ui::Image> EatStatusBar;
    Ref<ui::Image> DrinkStatusBar;
    // A meal or drink is in progress.
    bool Action = false;
    bool picked = false;
    // The current meal or drink was started by its key and has not finished.
    bool triger = false;

    // The quest's progress; static so that they outlive scene loads. The quest
    // manager resets them.
    static inline int EatCount = 0;
    static inline int DropCount = 0;
    static inline int FindCount = 0;
    static inline int CheckPoint = 0;

    // The seller the bird is at (set by the seller's zone).
    Ref<GameObject> Seller;

  private:
    // What the next completed rewarded video pays for (the offer values below).
    int choice = 0;

  public:
    static constexpr int choiceRevive = 1;
    static constexpr int choiceSeller = 2;
    static constexpr int choiceDouble = 3;
    static constexpr int choiceCoins = 4; // the in-play coin offer
    static constexpr int reviveCoins = 500;
    static constexpr int videoCoins = 250;

    // Timing and amounts.
    static constexpr float actionRate = 0.3f;   // action bar fill per second
    static constexpr float actionDone = 0.9f;   // a fill above this completes the action
    static constexpr float mealRefill = 0.3f;   // hunger bar
    static constexpr float drinkRefill = 0.4f;  // thirst bar
    static constexpr float drainRate = 0.0025f; // both bars, per second
    static constexpr int mealCoins = 50;

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onEnable() override;
    void onDisable() override;

    // Offers paid with coins or a rewarded video, bound to the panels' buttons.
    void WatchVideo(int Option);
    void HealPlayer(bool withCoins);
    void BuyGemsWithCoins();
    void OpenToBuy();
    void CloseBuyPnl();
    void onRewardedVideoCompleted();
    int pendingChoice() const { return choice; }

    // Hides the action buttons and every play control.
    void shutPanals();
    // val is not used: the control toggles flight, or stops it while the special
    // attack is choosing a target.
    void zoomInOut(bool val);
    // After a pick or drop: flight comes back 1 s later.
    Routine hold();
    // After a meal: the main camera comes back 1.5 s later.
    Routine waitForCam();

    // The quests in which the bird carries bodies, and items.
    static bool carriesBodiesIn(int quest);
    static bool carriesItemsIn(int quest);
    // The quests in which touching an ally counts a checkpoint.
    static bool alliesCountIn(int quest);
    // What a collider stands for in the bird's actions: itself, or for an untagged
    // part of a body (a creature's reach volume) the body it belongs to.
    static GameObject& actorOf(Collider& c);

  private:
    QuestManager* manager() const;
    int quest() const;
    Animator* animator() const;
    bool carrying() const;
    GameObject* carried() const;
    void setFlight(bool on);
    void showPlayControls(bool visible);
    void showAttackButton(bool visible);
    bool dropHintOn() const;
    void setDropHint(bool on);
    void faceTowards(const GameObject& target);
    void addCoins(int amount);
    void sellerPaid(const char* how);
    talon::Seller* seller() const;

    void bodiesAndItems(Collider& other);
    void delivery(Collider& other);
    void drinking(Collider& other);
    void dropAnywhere();
    void pickUp(GameObject& item);
    void finishMeal(GameObject& meal);
};

} // namespace talon
