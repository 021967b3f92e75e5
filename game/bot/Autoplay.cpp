#include "game/bot/Autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "game/combat/PlayerHealth.h"
#include "game/combat/PlayerSpecialAttack.h"
#include "game/flight/FlightController.h"
#include "game/frontend/inappurchase.h"
#include "game/quests/QuestManager.h"
#include "game/world/GamePlay.h"
#include "game/world/Seller.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/input/InputMap.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/UiLayout.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace talon {

namespace {

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Buttons the bot works through the screens with, in the order it prefers them when
// several are up at once. The end panel's buttons are left alone: it is the goal.
const std::vector<std::string> screenButtons = {
    // the menu: play, the first bird, on through the shop; the tutorial is skipped
    "PlayButton",
    "Player1Btn",
    // quest flow in the play scene
    "ConfirmButton",
    "NextButton",
    "ReviveCoinsButton",
    "GiveUpButton",
    "RetryButton",
    "ResumeButton",
    "SkipButton",
    // panels the bot never wants open
    "CloseButton",
};

} // namespace

namespace {

bool shown(const Ref<GameObject>& go) {
    return go && go->activeInHierarchy();
}

float fill(const Ref<ui::Image>& bar) {
    return bar ? bar->fillAmount() : 1.0f;
}

// How hard a creature is to beat with the beak: its health left times its bite.
float menace(const EnemyAI& ai) {
    return ai.isDead() || ai.flees ? 0.0f : static_cast<float>(ai.health) * static_cast<float>(ai.damage);
}
// About a boar's worth: the beak wins a fight up to this; above it (a bear) the bird
// strikes from the air while it has strikes.
constexpr float beakFight = 1000.0f;

// The drop button's hint ("Drop it here!") shows inside a drop point.
bool dropHintShown(GameObject& dropButton) {
    Transform* hint = dropButton.transform().child(1);
    return hint && hint->gameObject().activeInHierarchy();
}

} // namespace

Autoplay::Autoplay(Runtime& rt, AutoplayOptions options) : rt_(rt), options_(options) {
    wallStart_ = wallSeconds();
}

ScriptedInputSource& Autoplay::input() {
    return rt_.scriptedInput();
}

GameObject* Autoplay::bird() const {
    FlightController* fc = FlightController::ins.get();
    return fc ? &fc->gameObject() : nullptr;
}

double Autoplay::gameTime() const {
    return rt_.engine().time().time;
}

int Autoplay::run() {
    while (!finished_ && !rt_.quitRequested()) {
        think();
        if (finished_) break;
        rt_.runFrame();
    }
    return succeeded_ ? 0 : 1;
}

void Autoplay::think() {
    if (finished_) return;
    if (gameTime() > options_.maxGameSeconds) {
        Log::warning("autoplay: gave up after " + std::to_string(options_.maxGameSeconds) +
                     " s of game time");
        finished_ = true;
        return;
    }
    static const bool trace = std::getenv("TALON_BOT_TRACE") != nullptr;
    std::string before = activity_;
    if (cooldown_ > 0) {
        --cooldown_;
    } else if (!handleScreens()) {
        play();
    }
    if (activity_ != before || (trace && rt_.engine().time().frameCount % 30 == 0)) {
        GameObject* b = bird();
        glm::vec3 p = b ? b->transform().position() : glm::vec3(0.0f);
        GamePlay* gp = b ? b->getComponent<GamePlay>() : nullptr;
        FlightController* fc = FlightController::ins.get();
        char line[300];
        std::snprintf(line, sizeof line,
                      "autoplay: %s at %.1f %.1f %.1f (t %.1f, hunger %.2f, thirst %.2f, %s %.1f m/s, goal "
                      "%.1f %.1f %.1f)",
                      activity_.c_str(), p.x, p.y, p.z, gameTime(), gp ? fill(gp->EatStatusBar) : 1.0f,
                      gp ? fill(gp->DrinkStatusBar) : 1.0f,
                      fc ? (fc->isFlying ? "flying" : (fc->isGrounded ? "grounded" : "neither")) : "-",
                      fc ? fc->forwardSpeed : 0.0f, goal_.x, goal_.y, goal_.z);
        Log::info(line);
    }
}

// ------------------------------------------------------------------ screens

bool Autoplay::tapObject(GameObject& go) {
    Engine& engine = rt_.engine();
    glm::vec2 size(rt_.screenWidth(), rt_.screenHeight());
    std::vector<UiItem> items = UiLayout::build(engine, size, Camera::main());
    for (const UiItem& item : items) {
        if (item.object != &go) continue;
        glm::vec2 at = item.rect.center();
        // Only when nothing else lies on top of it, as a finger would find it.
        const UiItem* top = UiLayout::hit(items, at);
        if (!top || UiLayout::selectableOf(*top) != UiLayout::selectableOf(item)) return false;
        releaseControls();
        input().touchTap(at, 5);
        cooldown_ = 4;
        return true;
    }
    return false;
}

void Autoplay::refreshWidgets() const {
    // A scan of every object's components is dear; the widgets change with the scene,
    // and a new one is seen within half a second.
    Engine& engine = rt_.engine();
    int scene = engine.activeScene().handle;
    std::uint64_t frame = engine.time().frameCount;
    if (scene == widgetsScene_ && frame < widgetsFrame_ + 30) return;
    widgetsScene_ = scene;
    widgetsFrame_ = frame;
    buttons_.clear();
    for (ui::Button* b : engine.findObjectsOfType<ui::Button>(true))
        buttons_.emplace_back(b);
    shop_ = Ref<inappurchase>(engine.findObjectOfType<inappurchase>(true));
}

std::vector<ui::Button*> Autoplay::buttons() const {
    refreshWidgets();
    std::vector<ui::Button*> out;
    for (const Ref<ui::Button>& b : buttons_)
        if (ui::Button* live = b.get();
            live && live->gameObject().activeInHierarchy() && !live->gameObject().isRemoving())
            out.push_back(live);
    return out;
}

bool Autoplay::tapButton(const std::vector<std::string>& names) {
    std::vector<ui::Button*> shown = buttons();
    for (const std::string& name : names) {
        for (ui::Button* b : shown) {
            if (b->gameObject().name() != name || !b->isInteractable()) continue;
            if (tapObject(b->gameObject())) {
                activity_ = "taps " + name;
                return true;
            }
        }
    }
    return false;
}

bool Autoplay::shownButton(const char* name) const {
    for (ui::Button* b : buttons())
        if (b->gameObject().name() == name && b->isInteractable()) return true;
    return false;
}

int Autoplay::birdToBuy(int reserve) const {
    // The dearest bird not owned yet that the coins pay for, keeping a reserve.
    int coins = rt_.currency().balance(CurrencyStore::coins), best = -1;
    for (std::size_t k = 1; k < shopBirds_.size(); ++k)
        if (!shopBirds_[k].owned && shopBirds_[k].price + reserve <= coins) best = static_cast<int>(k);
    return options_.buyBirds ? best : -1;
}

bool Autoplay::shopping() {
    refreshWidgets();
    inappurchase* shop = shop_.get();
    if (!shop || !shop->gameObject().activeInHierarchy() || shop->playerData.empty()) return false;
    // What the shop shows: each bird's price, and a buy button on those not owned.
    const playerSetting& birds = shop->playerData.front();
    PreferenceStore* prefs = PreferenceStore::current();
    shopBirds_.assign(birds.Player.size(), {});
    for (std::size_t k = 0; k < birds.Player.size(); ++k) {
        shopBirds_[k].price = k < birds.prices.size() ? birds.prices[k] : 0;
        shopBirds_[k].owned =
            k == 0 || (birds.Player[k] && prefs && prefs->getInt(birds.Player[k]->name(), 0) == 1);
    }
    int want = birdToBuy(afterEnd_ ? 0 : shopReserve);
    if (want < 0) {
        if (afterEnd_) {
            activity_ = "leaves the shop";
            finished_ = true;
            return true;
        }
        return false;
    }
    if (shop->textureNo != want) return tapButton({"Bird" + std::to_string(want) + "Btn"});
    if (tapButton({"YesButton"})) {
        Log::info("autoplay: buys bird " + std::to_string(want) + " for " +
                  std::to_string(shopBirds_[want].price) + " coins");
        ++birdsBought_;
        return true;
    }
    return tapButton({"BuyButton"});
}

bool Autoplay::handleScreens() {
    QuestManager* qm = QuestManager::ins.get();
    if (qm && qm->QuestEndPanel && qm->QuestEndPanel->activeInHierarchy()) {
        if (questRunning_) {
            // The manager has moved its index on past the last quest by now.
            QuestResult r{questSeen_,
                          true,
                          gameTime(),
                          wallSeconds() - wallStart_,
                          rt_.currency().balance(CurrencyStore::coins),
                          revives_};
            results_.push_back(r);
            if (onResult) onResult(r);
            questRunning_ = false;
        }
        activity_ = "the end panel";
        succeeded_ = true;
        // With a bird to buy, on to the shop; the run ends there.
        if (birdToBuy(0) >= 0 && tapButton({"MenuButton"})) {
            afterEnd_ = true;
            return true;
        }
        finished_ = true;
        return true;
    }
    if (shopping()) return true;
    if (qm) {
        bool success = qm->SuccessPanel && qm->SuccessPanel->activeInHierarchy();
        bool failure = qm->FailurePanel && qm->FailurePanel->activeInHierarchy();
        if ((success || failure) && questRunning_) {
            QuestResult r{qm->currentQuest,
                          success,
                          gameTime(),
                          wallSeconds() - wallStart_,
                          rt_.currency().balance(CurrencyStore::coins),
                          revives_};
            results_.push_back(r);
            if (onResult) onResult(r);
            questRunning_ = false;
            if (success && qm->currentQuest >= options_.lastQuest) {
                finished_ = true;
                succeeded_ = true;
                return true;
            }
        }
        // A failed quest with coins to spare: home to the shop before trying again.
        if (failure && birdToBuy(shopReserve) >= 0 && tapButton({"HomeButton"})) return true;
        if (qm->RevivePnl && qm->RevivePnl->activeInHierarchy() && questRunning_) {
            // Counted once per showing of the offer.
            if (activity_ != "revive") ++revives_;
            activity_ = "revive";
            // Too few coins for a revive, and no video offline: give the quest up.
            GamePlay* gp = bird() ? bird()->getComponent<GamePlay>() : nullptr;
            if (gp && rt_.currency().balance(CurrencyStore::coins) < gp->reviveCoins) {
                tapButton({"GiveUpButton"});
                return true;
            }
        }
    }
    return tapButton(screenButtons);
}

// ------------------------------------------------------------------ play

void Autoplay::releaseControls() {
    for (int code : held_)
        input().keyUp(code);
    held_.clear();
    input().setAxis(InputName::Horizontal, 0.0f);
    input().setAxis(InputName::Vertical, 0.0f);
    lastHorizontal_ = lastVertical_ = 0.0f;
}

void Autoplay::holdKey(int code, bool down) {
    auto it = std::find(held_.begin(), held_.end(), code);
    if (down && it == held_.end()) {
        input().keyDown(code);
        held_.push_back(code);
    } else if (!down && it != held_.end()) {
        input().keyUp(code);
        held_.erase(it);
    }
}

float Autoplay::groundHeight(const glm::vec3& at) const {
    glm::vec3 from(at.x, 2000.0f, at.z);
    float best = -std::numeric_limits<float>::infinity();
    for (const RaycastHit& h : Physics::RaycastAll(from, glm::vec3(0, -1, 0), 4000.0f)) {
        Transform* t = h.transform();
        if (!t || !t->gameObject().compareTag("Terrain")) continue;
        best = std::max(best, h.point.y);
    }
    return std::isfinite(best) ? best : 0.0f;
}

void Autoplay::steer(const glm::vec3& to, bool fast) {
    GameObject* b = bird();
    if (!b) return;
    Transform& t = b->transform();
    glm::vec3 f = t.forward();
    glm::vec2 heading = glm::normalize(glm::vec2(f.x, f.z) + glm::vec2(1e-6f, 0.0f));
    glm::vec2 want(to.x - t.position().x, to.z - t.position().z);
    float d = glm::length(want);
    if (d < 1e-3f) return;
    want /= d;
    // Signed angle from the heading to the wanted direction; +Y yaw turns right
    // (clockwise seen from above) in a left-handed frame with +Z forward.
    float cross = heading.y * want.x - heading.x * want.y;
    float dot = glm::dot(heading, want);
    float angle = std::atan2(cross, dot);
    float h = std::clamp(angle * 2.0f, -1.0f, 1.0f);
    float v = fast ? (std::abs(angle) > 1.2f ? 0.3f : 1.0f) : (std::abs(angle) > 0.6f ? 0.0f : 0.6f);
    input().setAxis(InputName::Horizontal, h);
    input().setAxis(InputName::Vertical, v);
    lastHorizontal_ = h;
    lastVertical_ = v;
}

bool Autoplay::goTo(const glm::vec3& point, float reach, bool land) {
    FlightController* fc = FlightController::ins.get();
    GameObject* b = bird();
    if (!fc || !b) return false;
    goal_ = point;
    glm::vec3 p = b->transform().position();
    float d = flatDistance(p, point);
    float ground = groundHeight(p);
    bool flying = fc->isFlying;

    if (!flying) {
        if (d <= reach) {
            releaseControls();
            return true;
        }
        if (d > 10.0f && fc->isGrounded) {
            // Too far to walk: take off.
            activity_ = "takes off";
            input().buttonTap(InputName::Jump);
            holdKey(KeyCode::U, true);
            input().setAxis(InputName::Vertical, 1.0f);
            cooldown_ = 10;
            return false;
        }
        activity_ = "walks";
        holdKey(KeyCode::U, false);
        holdKey(KeyCode::N, false);
        // Walking into a rock or a trunk: hop up and come at it again.
        // (Turning on the spot does not count: the bird is asked to go forward.)
        if (lastVertical_ > 0.0f && ++stuckFrames_ >= 90) {
            glm::vec3 moved = p - lastPos_;
            bool stuck = glm::length(glm::vec2(moved.x, moved.z)) < 0.5f;
            stuckFrames_ = 0;
            lastPos_ = p;
            if (stuck) {
                input().buttonTap(InputName::Jump);
                activity_ = "hops";
                cooldown_ = 6;
                return false;
            }
        } else if (lastVertical_ <= 0.0f) {
            stuckFrames_ = 0;
            lastPos_ = p;
        }
        steer(point, false);
        return false;
    }

    // In the air: high and fast while far, slow and down near the goal. Slowing down
    // tightens the turns, so the bird does not circle a goal inside its turning circle.
    float cruise = std::max(ground, groundHeight(point)) + 18.0f;
    float want = d > 40.0f ? cruise : (land ? ground - 5.0f : point.y);
    if (!land && d <= reach && std::abs(p.y - point.y) < 1.5f) return true;
    activity_ = d > 40.0f ? "flies" : (land ? "lands" : "closes in");
    steer(point, true);
    float speed = fc->forwardSpeed;
    float wantSpeed = std::clamp(d * 0.4f, land ? 1.0f : 3.0f, 24.0f);
    float v = speed < wantSpeed - 1.0f ? 1.0f : (speed > wantSpeed + 1.0f ? -1.0f : 0.0f);
    input().setAxis(InputName::Vertical, v);
    lastVertical_ = v;
    bool climb = p.y < want - 1.0f;
    // Braking lets the bird sink only while descend is held; hold it to come down.
    bool sink = p.y > want + 1.0f && (d < 40.0f || p.y > cruise + 8.0f);
    holdKey(KeyCode::U, climb);
    holdKey(KeyCode::N, sink);
    return false;
}

void Autoplay::play() {
    QuestManager* qm = QuestManager::ins.get();
    FlightController* fc = FlightController::ins.get();
    GameObject* b = bird();
    if (!qm || !fc || !b) return;
    int q = qm->currentQuest;
    if (!questRunning_ || q != questSeen_) {
        questRunning_ = true;
        retreating_ = false;
        questSeen_ = q;
        revives_ = 0;
    }
    GamePlay* gp = b->getComponent<GamePlay>();
    PlayerSpecialAttack* sa = PlayerSpecialAttack::ins.get();
    if (sa && !sa->ActiveAttack && (sa->Attack || (sa->OtherCam && sa->OtherCam->activeInHierarchy()))) {
        // The strike flies itself.
        releaseControls();
        activity_ = "strikes from the air";
        return;
    }
    if (gp && gp->Action) {
        // A meal or a drink is under way: keep still while it fills, unless something
        // too strong for the beak comes at the bird.
        if (GameObject* foe = attacker())
            if (EnemyAI* ai = EnemyAI::of(*foe); ai && menace(*ai) > beakFight) {
                releaseControls();
                input().buttonTap(InputName::Jump);
                activity_ = "breaks off";
                cooldown_ = 10;
                return;
            }
        // Broken off into the air, the meal or drink waits for the bird on the ground:
        // land where it was once nothing strong stands there, as a player would.
        if (fc->isFlying) {
            if (guard(actionAt_, nullptr) > beakFight) return chooseGoal();
            GameObject* body = drinking_ ? nullptr : nearest(tagged("Dead"));
            goTo(body ? body->transform().position() : actionAt_, 1.0f, true);
            activity_ = drinking_ ? "lands back in the water" : "lands back by the meal";
            return;
        }
        // A meal fills only while the bird touches its body, a drink only while it
        // stands in the water: when the bar stands still, step back to where it began.
        float f = fill(gp->ActionBar);
        if (f > actionFill_ + 1e-4f) actionStill_ = 0;
        actionFill_ = f;
        if (++actionStill_ > 30) {
            GameObject* body = drinking_ ? nullptr : nearest(tagged("Dead"));
            if (body || drinking_) {
                steer(body ? body->transform().position() : actionAt_, false);
                activity_ = drinking_ ? "steps back into the water" : "steps closer to eat";
                return;
            }
        }
        releaseControls();
        activity_ = "eats or drinks";
        return;
    }
    actionStill_ = 0;
    actionFill_ = 0.0f;
    chooseGoal();
}

void Autoplay::tapKey(int code, const char* what) {
    releaseControls();
    input().keyTap(code);
    activity_ = what;
    cooldown_ = 3;
}

GameObject* Autoplay::nearest(const std::vector<GameObject*>& list) const {
    GameObject* b = bird();
    if (!b) return nullptr;
    glm::vec3 p = b->transform().position();
    GameObject* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    for (GameObject* go : list) {
        if (!go || !go->activeInHierarchy() || go->isRemoving()) continue;
        float d = flatDistance(p, go->transform().position());
        if (d < bestD) bestD = d, best = go;
    }
    return best;
}

std::vector<GameObject*> Autoplay::tagged(const char* tag) const {
    std::vector<GameObject*> out = rt_.engine().findAllWithTag(tag);
    std::erase_if(out, [](GameObject* go) { return !go->activeInHierarchy() || go->isRemoving(); });
    return out;
}

void Autoplay::chooseGoal() {
    QuestManager* qm = QuestManager::ins.get();
    FlightController* fc = FlightController::ins.get();
    GameObject* b = bird();
    GamePlay* gp = b->getComponent<GamePlay>();
    Engine& engine = rt_.engine();
    int q = qm->currentQuest;
    auto need = [&](const std::vector<int>& table, int have) {
        return q >= 0 && q < static_cast<int>(table.size()) ? table[q] - have : 0;
    };
    int checkpoints = need(qm->CheckPointsInLevel, GamePlay::CheckPoint);
    int kills = need(qm->KillsInLevel, qm->enemyDead);
    int eats = need(qm->EatsInLevel, GamePlay::EatCount);
    int drops = need(qm->DropsInLevel, GamePlay::DropCount);
    float hunger = gp ? fill(gp->EatStatusBar) : 1.0f;
    float thirst = gp ? fill(gp->DrinkStatusBar) : 1.0f;

    // What the buttons on screen offer comes first, as it would for a player.
    if (fc->Picked) {
        if (gp && shown(gp->dropBtn) && dropHintShown(*gp->dropBtn)) return tapKey(KeyCode::F, "delivers");
        if (GameObject* dp = nearest(tagged("DropPoint"))) {
            glm::vec3 at = dp->transform().position() + glm::vec3(0.0f, 2.5f, 0.0f);
            goTo(at, 1.5f, false);
            activity_ = "carries to the drop point";
            return;
        }
        return tapKey(KeyCode::F, "drops");
    }
    if (gp && shown(gp->drinkBtn) && thirst < 0.95f) {
        drinking_ = true;
        actionAt_ = b->transform().position();
        return tapKey(KeyCode::D, "drinks");
    }
    // A body that something strong stands over is no meal yet.
    std::vector<GameObject*> bodies = tagged("Dead");
    std::vector<GameObject*> meals = bodies;
    std::erase_if(meals,
                  [&](GameObject* go) { return guard(go->transform().position(), nullptr) > beakFight; });
    GameObject* meal = nearest(meals);
    // The button shows inside a body's reach; a body much further off is another one's.
    bool atMeal = meal && flatDistance(b->transform().position(), meal->transform().position()) < 3.0f;
    if (gp && shown(gp->eat) && atMeal && (eats > 0 || hunger < 0.75f)) {
        drinking_ = false;
        actionAt_ = meal->transform().position();
        return tapKey(KeyCode::E, "eats");
    }
    if (gp && shown(gp->pickBtn) && drops > 0) return tapKey(KeyCode::P, "picks up");

    // Badly hurt among strong creatures: away until the wounds heal.
    if (retreat()) return;
    // Something attacks the bird on the ground: deal with it before anything else.
    if (!fc->isFlying)
        if (GameObject* foe = attacker()) return meet(*foe);

    if (thirst < 0.3f) {
        if (GameObject* water = nearest(tagged("Drink"))) {
            goTo(water->transform().position(), 2.0f, true);
            activity_ = "goes to drink";
            return;
        }
    }
    if ((eats > 0 || hunger < 0.3f) && meal) {
        goTo(meal->transform().position(), 0.8f, true);
        activity_ = "goes to eat";
        if (std::getenv("TALON_BOT_TRACE"))
            activity_ +=
                std::string(" (eat button ") + (gp && shown(gp->eat) ? "up" : "down") + ", " +
                std::to_string(flatDistance(b->transform().position(), meal->transform().position())) +
                " m, " + meal->name() + ")";
        return;
    }
    if ((eats > 0 || hunger < 0.3f) && !bodies.empty() && kills <= 0) {
        // Every body is guarded: drive off the guard of the nearest.
        if (GameObject* g = strongestNear(nearest(bodies)->transform().position())) {
            hunt(*g);
            return;
        }
    }
    if (checkpoints > 0) {
        // Coins when there are enough, otherwise the video.
        talon::Seller* offer =
            gp ? gp->Seller ? gp->Seller->getComponent<talon::Seller>() : nullptr : nullptr;
        bool afford = !offer || rt_.currency().balance(CurrencyStore::coins) >= offer->price;
        if (tapButton({afford ? "PayCoinsButton" : "PayVideoButton", "TalkButton"})) return;
    }
    if (checkpoints > 0) {
        std::vector<GameObject*> sellers;
        for (const auto& go : engine.objects())
            if (go->activeInHierarchy() && go->getComponentByName("Seller")) sellers.push_back(go.get());
        if (GameObject* seller = nearest(sellers)) {
            goTo(seller->transform().position(), 1.5f, true);
            activity_ = "goes to the seller";
            return;
        }
        std::vector<GameObject*> list = tagged("Ally");
        if (q == 18)
            if (GameObject* nest = engine.findByName("Nest")) list.push_back(nest);
        // A checkpoint that has counted turns its trigger off.
        std::erase_if(list, [](GameObject* go) {
            auto* box = go->getComponent<BoxCollider>();
            return !box || !box->enabled();
        });
        if (GameObject* target = nearest(list)) {
            // One standing on the ground is met on foot: circling at flying speed
            // misses a small trigger.
            glm::vec3 at = target->transform().position();
            goTo(at, 0.5f, at.y - groundHeight(at) < 1.5f);
            activity_ = "meets a checkpoint";
            return;
        }
    }
    if (drops > 0) {
        std::vector<GameObject*> items = tagged("Pickable");
        std::vector<GameObject*> carryable = bodies;
        carryable.insert(carryable.end(), items.begin(), items.end());
        // A delivered body loses its target mark, a delivered item its collider: neither
        // can be picked again.
        std::erase_if(carryable, [](GameObject* go) {
            if (go->compareTag("Dead")) return !go->getComponentByName("EnemyTarget");
            auto* box = go->getComponent<BoxCollider>();
            return !box || !box->enabled();
        });
        if (GameObject* target = nearest(carryable)) {
            // Picked up in flight: pass low through it, or rise from beside it.
            glm::vec3 at = target->transform().position() + glm::vec3(0.0f, 0.6f, 0.0f);
            if (!fc->isFlying && fc->isGrounded && flatDistance(b->transform().position(), at) < 2.0f) {
                releaseControls();
                input().buttonTap(InputName::Jump);
                activity_ = "rises to pick up";
                cooldown_ = 2;
                return;
            }
            goTo(at, 0.6f, false);
            activity_ = "goes to pick up";
            return;
        }
    }
    if (kills > 0 || (eats > 0 && bodies.empty()) || drops > 0) {
        std::vector<GameObject*> quarry = tagged("Respawn");
        if (kills > 0)
            for (GameObject* go : tagged("insect"))
                quarry.push_back(go);
        if (GameObject* prey = easiest(quarry)) {
            hunt(*prey);
            return;
        }
    }
    activity_ = "looks around (needs " + std::to_string(checkpoints) + " checkpoints, " +
                std::to_string(kills) + " kills, " + std::to_string(eats) + " meals, " +
                std::to_string(drops) + " drops)";
    releaseControls();
}

bool Autoplay::retreat() {
    GameObject* b = bird();
    FlightController* fc = FlightController::ins.get();
    auto* ph = b->getComponent<PlayerHealth>();
    float health = ph ? fill(ph->healthBar) : 1.0f;
    glm::vec3 p = b->transform().position();
    if (!retreating_) {
        if (health >= 0.45f || guard(p, nullptr, 2.0f * guardRadius, false) <= beakFight) return false;
        retreating_ = true;
        // Straight away from the strongest one near, high over open ground.
        glm::vec3 away = -b->transform().forward();
        if (GameObject* foe = strongestNear(p)) away = p - foe->transform().position();
        away.y = 0.0f;
        away = glm::length(away) > 0.1f ? glm::normalize(away) : glm::vec3(0.0f, 0.0f, 1.0f);
        refuge_ = p + away * 20.0f;
        refuge_.y = std::max(groundHeight(refuge_), groundHeight(p)) + 15.0f;
        retreatSince_ = gameTime();
    }
    // Healed, or hungry or thirsty (which stops the healing), or long enough.
    GamePlay* gp = b->getComponent<GamePlay>();
    bool needs = gp && (fill(gp->EatStatusBar) < 0.25f || fill(gp->DrinkStatusBar) < 0.25f);
    if (health >= 0.95f || needs || gameTime() - retreatSince_ > 60.0) {
        retreating_ = false;
        return false;
    }
    // Above the reach of anything on the ground; near the place, wait there.
    if (fc->isFlying && glm::distance(p, refuge_) < 8.0f) {
        releaseControls();
        activity_ = "waits high up to heal";
        return true;
    }
    goTo(refuge_, 4.0f, false);
    activity_ = "gets away to heal";
    return true;
}

float Autoplay::guard(const glm::vec3& at, const GameObject* except, float radius, bool strongOnly) const {
    float sum = 0.0f;
    for (GameObject* go : tagged("Respawn")) {
        EnemyAI* ai = EnemyAI::of(*go);
        if (go == except || !ai || flatDistance(go->transform().position(), at) > radius) continue;
        if (strongOnly && menace(*ai) <= beakFight) continue;
        sum += menace(*ai);
    }
    return sum;
}

GameObject* Autoplay::strongestNear(const glm::vec3& at) const {
    GameObject* best = nullptr;
    float most = beakFight;
    for (GameObject* go : tagged("Respawn")) {
        EnemyAI* ai = EnemyAI::of(*go);
        if (!ai || flatDistance(go->transform().position(), at) > guardRadius) continue;
        if (menace(*ai) > most) most = menace(*ai), best = go;
    }
    return best;
}

GameObject* Autoplay::easiest(const std::vector<GameObject*>& list) const {
    // As a player would: the near and the weak first, not the one among bears.
    GameObject* b = bird();
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (GameObject* go : list) {
        if (!go || !go->activeInHierarchy() || go->isRemoving()) continue;
        EnemyAI* ai = EnemyAI::of(*go);
        glm::vec3 at = go->transform().position();
        float score = flatDistance(b->transform().position(), at) + 0.05f * (ai ? menace(*ai) : 0.0f) +
                      0.03f * guard(at, go);
        if (score < bestScore) bestScore = score, best = go;
    }
    return best;
}

void Autoplay::meet(GameObject& foe) {
    // The beak for the weak; a strong one is struck from the air while strikes last.
    EnemyAI* ai = EnemyAI::of(foe);
    PlayerSpecialAttack* sa = PlayerSpecialAttack::ins.get();
    bool strikes = sa && (sa->remainaingAttacks > 0 || (sa->AttackBtn && shownButton("BuyAttacksButton")));
    if (ai && menace(*ai) > beakFight && strikes) return hunt(foe);
    fightBack(foe);
}

void Autoplay::fightBack(GameObject& foe) {
    // Turn on it and peck.
    GameObject* b = bird();
    glm::vec3 fp = foe.transform().position();
    steer(fp, false);
    input().setAxis(InputName::Vertical, 0.0f);
    glm::vec3 f = b->transform().forward();
    glm::vec2 to = glm::normalize(
        glm::vec2(fp.x - b->transform().position().x, fp.z - b->transform().position().z) + glm::vec2(1e-5f));
    if (glm::dot(glm::normalize(glm::vec2(f.x, f.z) + glm::vec2(1e-5f)), to) > 0.95f) {
        input().buttonTap(InputName::Fire1);
        cooldown_ = 2;
    }
    activity_ = "fights back";
}

std::optional<glm::vec2> Autoplay::touchPoint(GameObject& prey) const {
    Camera* cam = Camera::main();
    if (!cam) return std::nullopt;
    const float w = static_cast<float>(rt_.screenWidth()), h = static_cast<float>(rt_.screenHeight());
    for (float up : {0.3f, 0.6f, 0.1f, 1.0f}) {
        glm::vec3 sp = cam->WorldToScreenPoint(prey.transform().position() + glm::vec3(0.0f, up, 0.0f));
        // Not under the edge controls either.
        if (sp.z <= 0.5f || sp.x < 0.12f * w || sp.x > 0.88f * w || sp.y < 0.1f * h || sp.y > 0.9f * h)
            continue;
        Ray ray = cam->ScreenPointToRay(glm::vec2(sp.x, sp.y));
        std::optional<RaycastHit> hit = Physics::Raycast(ray.origin, ray.direction);
        if (hit && hit->collider && &GamePlay::actorOf(*hit->collider) == &prey) return glm::vec2(sp.x, sp.y);
    }
    return std::nullopt;
}

GameObject* Autoplay::attacker() const {
    GameObject* b = bird();
    GameObject* best = nullptr;
    float bestD = 8.0f;
    std::vector<GameObject*> foes = tagged("Respawn");
    for (GameObject* go : tagged("insect"))
        foes.push_back(go);
    for (GameObject* go : foes) {
        EnemyAI* ai = EnemyAI::of(*go);
        if (!ai || ai->currentTarget.get() != b) continue;
        float d = glm::distance(go->transform().position(), b->transform().position());
        if (d < bestD) bestD = d, best = go;
    }
    return best;
}

void Autoplay::hunt(GameObject& prey) {
    GameObject* b = bird();
    FlightController* fc = FlightController::ins.get();
    PlayerSpecialAttack* sa = PlayerSpecialAttack::ins.get();
    glm::vec3 at = prey.transform().position();
    float d = flatDistance(b->transform().position(), at);

    // Out of strikes: buy more when the coins allow.
    if (sa && sa->remainaingAttacks <= 0 && tapButton({"BuyAttacksButton"})) {
        activity_ = "buys strikes";
        return;
    }
    // The special attack: armed in flight with the button, launched by touching the
    // marked creature on the screen where nothing stands in front of it.
    // Only the beak reaches an insect.
    bool strikeReady = sa && sa->remainaingAttacks > 0 && sa->AttackBtn && sa->AttackBtn->isInteractable() &&
                       !prey.compareTag("insect");
    // A strong creature, or one among strong ones, is waited for in the air until the
    // strike is ready again, not pecked on the ground.
    EnemyAI* ai = EnemyAI::of(prey);
    bool risky = (ai && menace(*ai) > beakFight) || guard(at, &prey) > beakFight;
    bool fromAbove = strikeReady || (risky && sa && sa->remainaingAttacks > 0 && !prey.compareTag("insect"));
    if (sa && sa->ActiveAttack) {
        if (std::optional<glm::vec2> at2 = touchPoint(prey)) {
            input().touchTap(*at2, 6);
            activity_ = "picks a target";
            cooldown_ = 3;
            return;
        }
        // Hidden or lost from view: disarm and find a better place.
        tapObject(sa->AttackBtn->gameObject());
        vantage_ += 1.3f;
        vantageSince_ = gameTime();
        activity_ = "disarms";
        return;
    }
    bool seen = strikeReady && fc->isFlying && !fc->Picked && d < 40.0f && touchPoint(prey).has_value();
    if (seen && tapObject(sa->AttackBtn->gameObject())) {
        activity_ = "arms the strike";
        return;
    }
    if (fromAbove) {
        if (!fc->isFlying && fc->isGrounded) {
            releaseControls();
            input().buttonTap(InputName::Jump);
            cooldown_ = 10;
            activity_ = "takes off to hunt";
            return;
        }
        // Come in high beside the creature so that it shows on the screen; while trees
        // or hills hide it, try another side now and then.
        if (d < 30.0f && gameTime() - vantageSince_ > 6.0) {
            vantage_ += 1.3f;
            vantageSince_ = gameTime();
        }
        glm::vec3 side(std::sin(vantage_), 0.0f, std::cos(vantage_));
        glm::vec3 over = at + glm::vec3(0.0f, 12.0f, 0.0f) + (d > 25.0f ? glm::vec3(0.0f) : side * 14.0f);
        goTo(over, 2.0f, false);
        activity_ = "hunts from above";
        return;
    }

    // The beak strikes what lies ahead within a few metres: close in on the ground.
    if (d < 3.0f) {
        steer(at, false);
        input().setAxis(InputName::Vertical, 0.0f);
        input().buttonTap(InputName::Fire1);
        activity_ = "strikes";
        cooldown_ = 2;
        return;
    }
    goTo(at, 2.5f, true);
    activity_ = "hunts";
}

} // namespace talon
