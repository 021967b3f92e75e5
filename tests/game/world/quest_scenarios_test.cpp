// Whole quests of the shipped play scene, played through the driver with input only
// (keys, buttons, axes and touches), from the instruction screen to the success
// panel: a meal, a delivery, and a kill with the special attack and its carry.
// Commands read the game (get, find) to steer, as a player looks at the screen; none
// writes game state once the quest has begun.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/Driver.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/DriverSession.h"

namespace talon::test {
namespace {

class QuestScenario : public ::testing::Test, protected DriverSession {
  protected:
    void waitFor(const std::string& path, double seconds) {
        send({{"cmd", "run_until"},
              {"cond", {{"path", path}, {"property", "activeInHierarchy"}, {"op", "=="}, {"value", true}}},
              {"max_seconds", seconds}});
    }
    void waitForField(const char* component, const char* field, bool v, double seconds) {
        send({{"cmd", "run_until"},
              {"cond",
               {{"name", "Bird"}, {"component", component}, {"field", field}, {"op", "=="}, {"value", v}}},
              {"max_seconds", seconds}});
    }
    void touch(const std::string& path) { send({{"cmd", "touch_object"}, {"path", path}}); }
    int coins() { return send({{"cmd", "coins"}})["value"].get<int>(); }

    // The set-up a player's earlier runs left: the quest reached, the tutorial seen,
    // the shop's grant of special attacks. Then the instruction screen's start button.
    void begin(int quest) {
        send({{"cmd", "prefs"}, {"op", "set"}, {"key", "currentQuest"}, {"type", "int"}, {"value", quest}});
        send({{"cmd", "prefs"}, {"op", "set"}, {"key", "Tutorial"}, {"type", "int"}, {"value", 1}});
        send({{"cmd", "prefs"}, {"op", "set"}, {"key", "Attack"}, {"type", "int"}, {"value", 2}});
        send({{"cmd", "load"}, {"scene", "GamePlay"}});
        send({{"cmd", "step"}, {"frames", 5}});
        ASSERT_TRUE(shown("Canvas/InstructionPanel"));
        touch("Canvas/InstructionPanel/ConfirmButton");
        send({{"cmd", "step"}, {"frames", 3}});
        ASSERT_FALSE(shown("Canvas/InstructionPanel"));
    }
    void takeOff() {
        send({{"cmd", "button"}, {"name", "Jump"}, {"action", "tap"}});
        waitForField("FlightController", "isFlying", true, 5.0);
    }
    // Turns with the stick towards a point until the path shows; the frames of 0.1 s it took.
    int steerUntilShown(const std::string& goalPath, const std::string& shownPath, int maxTenths) {
        Json goal = value({{"cmd", "get"}, {"path", goalPath}, {"property", "position"}});
        for (int i = 0; i < maxTenths; ++i) {
            Json p = value({{"cmd", "get"}, {"name", "Bird"}, {"property", "position"}});
            float yaw = value({{"cmd", "get"}, {"name", "Bird"}, {"property", "rotation"}})[1].get<float>();
            float want = glm::degrees(std::atan2(goal[0].get<float>() - p[0].get<float>(),
                                                 goal[2].get<float>() - p[2].get<float>()));
            float err = std::fmod(want - yaw + 540.0f, 360.0f) - 180.0f;
            send({{"cmd", "axis"}, {"name", "Horizontal"}, {"value", std::clamp(err / 20.0f, -1.0f, 1.0f)}});
            send({{"cmd", "step"}, {"seconds", 0.1}});
            if (shown(shownPath)) {
                send({{"cmd", "axis"}, {"name", "Horizontal"}, {"value", 0}});
                return i;
            }
        }
        return -1;
    }
    void expectSuccess(int coinsBefore, int atLeast) {
        waitFor("Canvas/Results/SuccessPanel", 15.0);
        EXPECT_TRUE(shown("Canvas/Results/SuccessPanel"));
        EXPECT_GE(coins() - coinsBefore, atLeast);
        EXPECT_EQ(
            value({{"cmd", "prefs"}, {"op", "get"}, {"key", "currentQuest"}, {"type", "int"}}).get<int>(),
            value({{"cmd", "get"},
                   {"type", "QuestManager"},
                   {"component", "QuestManager"},
                   {"field", "currentQuest"}}));
    }
};

TEST_F(QuestScenario, TheFirstMealWalkToTheRabbitAndEat) {
    begin(0);
    int before = coins();
    send({{"cmd", "axis"}, {"name", "Vertical"}, {"value", 1}});
    waitFor("Canvas/ActionBtns/Eat", 30.0);
    send({{"cmd", "axis"}, {"name", "Vertical"}, {"value", 0}});
    send({{"cmd", "step"}, {"frames", 10}});
    touch("Canvas/ActionBtns/Eat");
    send({{"cmd", "step"}, {"frames", 5}});
    EXPECT_TRUE(shown("Canvas/Hud/ActionBar"));
    EXPECT_TRUE(shown("Bird/EatCam"));
    expectSuccess(before, 50 + 250);
    EXPECT_FALSE(send({{"cmd", "exists"}, {"name", "Rabbit"}})["exists"].get<bool>()) << "eaten";
}

TEST_F(QuestScenario, NestMaterialPickABranchInFlightAndDropItAtTheNestSite) {
    begin(2);
    int before = coins();
    takeOff();
    waitFor("Canvas/ActionBtns/Pick", 20.0);
    touch("Canvas/ActionBtns/Pick");
    waitForField("FlightController", "Picked", true, 1.0);
    EXPECT_EQ(value({{"cmd", "get"}, {"name", "Branch0"}, {"property", "parent"}}), "Bird/PickPoint");
    ASSERT_GE(steerUntilShown("Quests/Quest2/DropPoint", "Canvas/ActionBtns/Drop/Hint", 300), 0);
    touch("Canvas/ActionBtns/Drop");
    waitForField("FlightController", "Picked", false, 1.0);
    expectSuccess(before, 40 + 250);
}

TEST_F(QuestScenario, CarryTheCatchStrikeARabbitCarryItAndDeliverIt) {
    begin(1);
    int before = coins();
    takeOff();
    send({{"cmd", "step"}, {"seconds", 1.0}}); // the special attack's button has filled
    touch("Canvas/AttackBtn");
    send({{"cmd", "step"}, {"frames", 3}});
    ASSERT_TRUE(value(
        {{"cmd", "get"}, {"name", "Bird"}, {"component", "PlayerSpecialAttack"}, {"field", "ActiveAttack"}}));
    // A marked rabbit on the screen; one behind a tree takes the touch on the tree, so
    // the next one is tried, as a player would.
    bool launched = false;
    Json creatures = send({{"cmd", "find"}, {"tag", "Respawn"}})["objects"];
    for (const Json& o : creatures) {
        if (!driver.handle({{"cmd", "touch_object"}, {"id", o["id"]}}).value("ok", false)) continue;
        send({{"cmd", "step"}, {"frames", 3}});
        if (value({{"cmd", "get"},
                   {"name", "Bird"},
                   {"component", "PlayerSpecialAttack"},
                   {"field", "Attack"}})) {
            launched = true;
            break;
        }
    }
    ASSERT_TRUE(launched) << "no creature in sight";
    waitForField("FlightController", "Picked", true, 15.0);
    waitForField("FlightController", "enabled", true, 5.0);
    ASSERT_GE(steerUntilShown("Quests/Quest1/DropPoint", "Canvas/ActionBtns/Drop/Hint", 300), 0);
    EXPECT_EQ(value({{"cmd", "get"},
                     {"name", "Bird"},
                     {"component", "PlayerSpecialAttack"},
                     {"field", "remainaingAttacks"}}),
              1);
    touch("Canvas/ActionBtns/Drop");
    waitForField("FlightController", "Picked", false, 1.0);
    expectSuccess(before, 150 + 50 + 250);
}

} // namespace
} // namespace talon::test
