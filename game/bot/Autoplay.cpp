#include "game/bot/Autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "game/flight/FlightController.h"
#include "game/quests/QuestManager.h"
#include "game/world/GamePlay.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/input/InputMap.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/UiLayout.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/CurrencyStore.h"
#include "platform/ui/Button.h"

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
    // quest flow in the play scene
    "ConfirmButton",
    "NextButton",
    "ReviveCoinsButton",
    "RetryButton",
    "ResumeButton",
    "SkipButton",
    // panels the bot never wants open
    "CloseButton",
};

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
        if (gameTime() > options_.maxGameSeconds) {
            Log::warning("autoplay: gave up after " + std::to_string(options_.maxGameSeconds) +
                         " s of game time");
            finished_ = true;
        }
    }
    return succeeded_ ? 0 : 1;
}

void Autoplay::think() {
    if (finished_) return;
    if (cooldown_ > 0) {
        --cooldown_;
        return;
    }
    std::string before = activity_;
    if (!handleScreens()) play();
    if (activity_ != before) {
        GameObject* b = bird();
        glm::vec3 p = b ? b->transform().position() : glm::vec3(0.0f);
        Log::info("autoplay: " + activity_ + " at " + std::to_string(static_cast<int>(p.x)) + " " +
                  std::to_string(static_cast<int>(p.y)) + " " + std::to_string(static_cast<int>(p.z)));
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

bool Autoplay::tapButton(const std::vector<std::string>& names) {
    Engine& engine = rt_.engine();
    for (const std::string& name : names) {
        for (ui::Button* b : engine.findObjectsOfType<ui::Button>()) {
            if (b->gameObject().name() != name || !b->isInteractable()) continue;
            if (tapObject(b->gameObject())) {
                activity_ = "taps " + name;
                return true;
            }
        }
    }
    return false;
}

bool Autoplay::handleScreens() {
    QuestManager* qm = QuestManager::ins.get();
    if (qm && qm->QuestEndPanel && qm->QuestEndPanel->activeInHierarchy()) {
        if (questRunning_) {
            QuestResult r{qm->currentQuest,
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
        finished_ = true;
        succeeded_ = true;
        return true;
    }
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
        if (qm->RevivePnl && qm->RevivePnl->activeInHierarchy() && questRunning_) {
            // Counted once per showing of the offer.
            if (activity_ != "revive") ++revives_;
            activity_ = "revive";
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
        steer(point, false);
        return false;
    }

    // In the air: high and fast while far, down near the goal.
    float cruise = std::max(ground, groundHeight(point)) + 18.0f;
    float want = d > 45.0f ? cruise : (land ? ground - 5.0f : point.y + 0.3f);
    if (!land && d <= reach && std::abs(p.y - point.y) < 2.5f) return true;
    activity_ = d > 45.0f ? "flies" : (land ? "lands" : "closes in");
    steer(point, d > 25.0f);
    if (d < 25.0f && land) input().setAxis(InputName::Vertical, d < reach ? -1.0f : 0.2f);
    holdKey(KeyCode::U, p.y < want - 1.5f);
    holdKey(KeyCode::N, p.y > want + 1.5f && (d < 45.0f || p.y > cruise + 8.0f));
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
        questSeen_ = q;
        revives_ = 0;
        visited_.clear();
    }
    GamePlay* gp = b->getComponent<GamePlay>();
    if (gp && gp->Action) {
        // A meal or a drink is under way: keep still.
        releaseControls();
        activity_ = "eats or drinks";
        return;
    }
    chooseGoal();
}

void Autoplay::chooseGoal() {
    QuestManager* qm = QuestManager::ins.get();
    FlightController* fc = FlightController::ins.get();
    GameObject* b = bird();
    Engine& engine = rt_.engine();
    int q = qm->currentQuest;
    auto need = [&](const std::vector<int>& table, int have) {
        return q >= 0 && q < static_cast<int>(table.size()) ? table[q] - have : 0;
    };
    int checkpoints = need(qm->CheckPointsInLevel, GamePlay::CheckPoint);
    glm::vec3 p = b->transform().position();

    auto nearest = [&](const std::vector<GameObject*>& list) -> GameObject* {
        GameObject* best = nullptr;
        float bestD = std::numeric_limits<float>::infinity();
        for (GameObject* go : list) {
            if (!go || !go->activeInHierarchy()) continue;
            if (std::find(visited_.begin(), visited_.end(), go->instanceId()) != visited_.end()) continue;
            float d = flatDistance(p, go->transform().position());
            if (d < bestD) bestD = d, best = go;
        }
        return best;
    };

    if (checkpoints > 0) {
        std::vector<GameObject*> list = engine.findAllWithTag("Ally");
        if (q == 18)
            if (GameObject* nest = engine.findByName("Nest")) list.push_back(nest);
        // A checkpoint that has counted turns its trigger off.
        std::erase_if(list, [](GameObject* go) {
            auto* box = go->getComponent<BoxCollider>();
            return !box || !box->enabled();
        });
        if (GameObject* target = nearest(list)) {
            goTo(target->transform().position(), 0.5f, false);
            return;
        }
    }
    (void)fc;
    activity_ = "looks around";
    releaseControls();
}

} // namespace talon
