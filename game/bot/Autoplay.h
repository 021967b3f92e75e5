// The play-through bot: plays the game from the menu to the end panel the way a player
// does, through the touch-input layer only (keys, buttons, axes and touches on the
// screen). It reads what a player can see (panels, the bird, the creatures and targets
// that the minimap and markers show) and never writes game state or calls operations.
// One think() per frame, before the frame runs, queues the next frame's input.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Object.h"

namespace talon {

class Runtime;
class GameObject;
class ScriptedInputSource;
class inappurchase;
namespace ui {
class Button;
}

struct AutoplayOptions {
    // Game seconds after which the bot gives up.
    double maxGameSeconds = 6.0 * 3600.0;
    // Stop after this quest succeeds (29: play to the end panel).
    int lastQuest = 29;
    // Buy a bird in the shop when the coins allow it.
    bool buyBirds = true;
};

// One line per finished quest attempt.
struct QuestResult {
    int quest = 0;
    bool success = false;
    double gameTime = 0.0; // game seconds since the bot began
    double wallTime = 0.0; // wall seconds since the bot began
    int coins = 0;
    int revives = 0; // revives needed in this quest
};

class Autoplay {
  public:
    explicit Autoplay(Runtime& rt, AutoplayOptions options = {});

    // Reads the game after the last frame and queues the next frame's input.
    void think();
    // The end panel has shown after the last quest, or the bot gave up.
    bool finished() const { return finished_; }
    bool succeeded() const { return succeeded_; }
    const std::vector<QuestResult>& results() const { return results_; }
    int birdsBought() const { return birdsBought_; }
    // Called with each result as it happens (progress lines).
    std::function<void(const QuestResult&)> onResult;
    // What the bot is doing now, for people watching.
    const std::string& activity() const { return activity_; }

    // Plays until finished or the time limit; returns 0 when every quest was done.
    int run();

  private:
    struct Target {
        GameObject* object = nullptr;
        glm::vec3 position{0.0f};
    };

    ScriptedInputSource& input();
    GameObject* bird() const;
    double gameTime() const;

    bool handleScreens();
    bool tapButton(const std::vector<std::string>& names);
    bool tapObject(GameObject& go);
    void play();
    void chooseGoal();
    void hunt(GameObject& prey);
    // The nearest creature that has the bird as its target, within a few metres.
    GameObject* attacker() const;
    void fightBack(GameObject& foe);
    // Meets an attacker: the beak for the weak, strikes from the air for the strong.
    void meet(GameObject& foe);
    // How much fight the live creatures near a point have in them (except one): of
    // those too strong for the beak, or of all.
    static constexpr float guardRadius = 12.0f;
    float guard(const glm::vec3& at, const GameObject* except, float radius = guardRadius,
                bool strongOnly = true) const;
    // Badly hurt among strong creatures: flies off and waits high up until healed.
    bool retreat();
    // The strongest creature near a point that the beak would not beat, if any.
    GameObject* strongestNear(const glm::vec3& at) const;
    // The quarry a player would go for: near and weak, away from the strong.
    GameObject* easiest(const std::vector<GameObject*>& list) const;
    bool shownButton(const char* name) const;
    // The buttons on the screen now (a cached scan), and the shop when there is one.
    std::vector<ui::Button*> buttons() const;
    void refreshWidgets() const;
    // In the shop: buys the dearest bird the coins allow. False when there is nothing to do.
    bool shopping();
    // The bird the coins buy now (keeping reserve), or -1.
    int birdToBuy(int reserve) const;
    // Where a touch would hit the creature itself, not a tree or the ground before it.
    std::optional<glm::vec2> touchPoint(GameObject& prey) const;
    void tapKey(int code, const char* what);
    GameObject* nearest(const std::vector<GameObject*>& list) const;
    std::vector<GameObject*> tagged(const char* tag) const;
    void releaseControls();

    // Steering towards a point: flies high and far, lands near, walks the last metres.
    // True once the bird stands (or hovers, when landing is not wanted) within reach.
    bool goTo(const glm::vec3& point, float reach, bool land);
    void steer(const glm::vec3& to, bool fast);
    void holdKey(int code, bool down);
    float groundHeight(const glm::vec3& at) const;

    Runtime& rt_;
    AutoplayOptions options_;
    bool finished_ = false;
    bool succeeded_ = false;
    std::vector<QuestResult> results_;
    std::string activity_;
    double wallStart_ = 0.0;

    int cooldown_ = 0; // frames to wait after a tap before reading the screen again
    int questSeen_ = -1;
    bool questRunning_ = false;
    int revives_ = 0;
    int actionFrames_ = 0;
    std::vector<int> held_; // keys held down now
    float lastHorizontal_ = 0.0f;
    float lastVertical_ = 0.0f;
    int stuckFrames_ = 0;
    glm::vec3 lastPos_{0.0f};
    glm::vec3 goal_{0.0f};
    float actionFill_ = 0.0f;
    int actionStill_ = 0;
    // Where the meal or drink under way began, and which it is.
    glm::vec3 actionAt_{0.0f};
    bool drinking_ = false;
    // The side the bot looks at its prey from; turns while the prey is hidden.
    float vantage_ = 0.0f;
    double vantageSince_ = 0.0;
    bool retreating_ = false;
    // The shop as last seen: each bird's price and whether it is owned.
    struct ShopBird {
        int price = 0;
        bool owned = false;
    };
    std::vector<ShopBird> shopBirds_;
    // Coins kept for revives when buying during the game.
    static constexpr int shopReserve = 1500;
    bool afterEnd_ = false;
    mutable std::vector<Ref<ui::Button>> buttons_;
    mutable Ref<inappurchase> shop_;
    mutable int widgetsScene_ = -1;
    mutable std::uint64_t widgetsFrame_ = 0;
    int birdsBought_ = 0;
    glm::vec3 refuge_{0.0f};
    double retreatSince_ = 0.0;
};

} // namespace talon
