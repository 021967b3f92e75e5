// The special attack: its saved stock and button, arming, touch selection, the
// approach, the slowed strike, the carry, and a target that vanishes on the way.
#include "tests/game/world/WorldFixture.h"

#include "game/combat/EnemyTarget.h"
#include "platform/input/Input.h"
#include "platform/packages/ai/EnemyAI.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"

namespace talon::test {
namespace {

// Plays the special attack from arming to its end in a loaded quest, stepping frames and checking
// the flags, cameras, button and saved stock. ready() builds the same start for each test: a saved
// stock, a marked creature ahead and the bird hovering. From there a call to
// Activate_Deacivate_Targets arms the attack, a touch on the creature launches it, and later
// checks wait on the shared time scale, which is 0.5 during the strike and 1 otherwise. Each call
// of ready() opens the scene again, so objects found before it must be looked up anew.
struct SpecialAttackTest : WorldTest {
    static constexpr glm::vec3 prey{0, 0, 20};

    // The bird hovering 10 m up at the origin with a stock of attacks, a creature ahead.
    void ready(int quest, int stock = 2, std::vector<Json> more = {}) {
        // The stock has to be saved before open(), because the bird of the opened quest takes its
        // number of attacks from the preferences.
        rt.prefs().setInt(SavedState::attack, stock);
        more.push_back(creature("Hare", prey, 60));
        open(quest, more);
        hoverAt({0, 10, 0});
        rt.step(2);
    }
    // Dereferences the lookup unchecked, so it may be called only while the creature exists, and
    // not between its destruction and the next ready().
    GameObject& hare() { return *named("Hare"); }
    // The icon is taken by position, as the creature's first child, so another child placed before
    // it would break this check.
    bool iconOn() { return hare().transform().child(0)->gameObject().activeSelf(); }
    std::string stockLabel() { return find("Canvas/AttackBtn/Left")->getComponent<ui::Text>()->text; }
    // Projects the point through the current main camera and drops the depth, so the tap lands on
    // whatever lies along that line of sight. It has to be called before a launch switches
    // cameras.
    void touch(glm::vec3 world) {
        glm::vec3 s = Camera::main()->WorldToScreenPoint(world);
        script().touchTap({s.x, s.y});
    }
};

TEST_F(SpecialAttackTest, TheSavedStockShowsAndTheButtonFillsBeforeItCanBeUsed) {
    ready(3, 0);
    EXPECT_EQ(special().remainaingAttacks, 0);
    EXPECT_EQ(stockLabel(), "0");
    EXPECT_EQ(image("Canvas/AttackBtn").fillAmount(), 1.0f) << "empty: shown full";
    EXPECT_FALSE(find("Canvas/AttackBtn")->getComponent<ui::Button>()->interactable);

    // The shop's first visit grants two; the next quest's bird reads them.
    ready(3, 2);
    EXPECT_EQ(stockLabel(), "2");
    EXPECT_EQ(image("Canvas/AttackBtn").fillAmount(), 1.0f);
    EXPECT_TRUE(find("Canvas/AttackBtn")->getComponent<ui::Button>()->interactable);
    // Restarts the filling from empty. The button must stay unusable until the fill is complete,
    // which the frame count below measures.
    special().CheckForAttacks();
    EXPECT_EQ(image("Canvas/AttackBtn").fillAmount(), 0.0f);
    int frames =
        stepUntil([&] { return find("Canvas/AttackBtn")->getComponent<ui::Button>()->interactable; }, 1.0);
    EXPECT_EQ(frames, 20) << "twenty steps of 0.05, one a frame";
}

TEST_F(SpecialAttackTest, ArmingNeedsFlightNoLoadAndStockAndTogglesIconsAndFlight) {
    struct Case {
        const char* name;
        int stock;
        std::function<void()> setUp;
        bool arms;
    };
    // The lambdas look up fc() when they run, not here, so each one changes the bird of the scene
    // that ready() has just opened.
    const Case cases[] = {
        {"flying with stock", 2, [] {}, true},
        {"stock 0", 0, [] {}, false},
        {"on the ground", 2, [&] { fc().isFlying = false; }, false},
        {"carrying", 2, [&] { fc().Picked = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ready(3, c.stock);
        c.setUp();
        special().Activate_Deacivate_Targets();
        EXPECT_EQ(special().ActiveAttack, c.arms);
        EXPECT_EQ(iconOn(), c.arms);
        // Arming takes the controls from the flight component, and a refused attempt must leave
        // them alone.
        EXPECT_EQ(fc().enabled(), !c.arms);
        if (!c.arms) continue;
        special().Activate_Deacivate_Targets();
        EXPECT_FALSE(special().ActiveAttack);
        EXPECT_FALSE(iconOn());
        EXPECT_TRUE(fc().enabled());
    }
}

TEST_F(SpecialAttackTest, OnlyATouchOnAMarkedCreatureLaunches) {
    struct Case {
        const char* name;
        glm::vec3 at;
        bool launches;
    };
    const Case cases[] = {
        {"empty sky", {0, 30, 40}, false},
        {"a creature that is no target", {-6, 0.5f, 20}, false},
        {"the marked creature", prey + glm::vec3(0, 0.5f, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument leaves this creature unmarked. It stands as far ahead as the hare, so
        // only the missing mark explains why a touch on it launches nothing.
        ready(3, 2, {creature("Stone", {-6, 0, 20}, 60, false)});
        special().Activate_Deacivate_Targets();
        ASSERT_TRUE(special().ActiveAttack);
        touch(c.at);
        rt.step(3);
        EXPECT_EQ(special().Attack, c.launches);
        EXPECT_EQ(shown("Bird/AttackCam"), c.launches);
        EXPECT_EQ(shown("Bird/MainCamera"), !c.launches);
        EXPECT_EQ(hare().getComponent<BoxCollider>()->enabled(), !c.launches);
        EXPECT_EQ(shown("Canvas/AttackBtn"), !c.launches);
        EXPECT_EQ(special().ActiveAttack, !c.launches) << "a launch disarms";
        if (c.launches) EXPECT_FALSE(iconOn());
    }
}

TEST_F(SpecialAttackTest, TheStrikeSlowsTimeDealsAHundredAndCarriesInTheCarryingQuests) {
    struct Case {
        int quest;
        bool carried;
    };
    for (Case c : {Case{6, true}, Case{7, false}}) {
        SCOPED_TRACE(c.quest);
        ready(c.quest, 2);
        special().Activate_Deacivate_Targets();
        touch(prey + glm::vec3(0, 0.5f, 0));
        ASSERT_GT(stepUntil([&] { return special().Attack; }, 0.2), 0);
        // Comparing with == is reliable here because 0.5 and 1 are exact in floating point.
        ASSERT_GT(stepUntil([&] { return Time::timeScale() == 0.5f; }, 5.0), 0) << "never came within 2 m";
        EXPECT_LT(glm::length(hare().transform().position() - bird().transform().position()), 2.0f);
        // Time::time() runs with the time scale, so 1.5 s on this clock last about 3 s of frames.
        // A frame adds only about 0.008 s at half speed, which makes the tolerance of 0.05 worth
        // six frames.
        double slowFrom = Time::time();
        ASSERT_GT(stepUntil([&] { return Time::timeScale() == 1.0f; }, 4.0), 0);
        EXPECT_NEAR(Time::time() - slowFrom, 1.5, 0.05) << "1.5 s of game time at half speed";
        EXPECT_TRUE(EnemyAI::of(hare())->isDead()) << "100 points";
        // Charging last is what lets an attack that loses its target cost nothing.
        EXPECT_EQ(special().remainaingAttacks, 2) << "spent only at the very end";

        ASSERT_GT(stepUntil([&] { return special().remainaingAttacks == 1; }, 4.0), 0);
        EXPECT_EQ(rt.prefs().getInt(SavedState::attack), 1);
        EXPECT_EQ(stockLabel(), "1");
        EXPECT_TRUE(shown("Bird/MainCamera"));
        EXPECT_FALSE(shown("Bird/AttackCam"));
        EXPECT_TRUE(shown("Canvas/AttackBtn"));
        EXPECT_TRUE(fc().enabled());
        // A carried creature keeps its collider off, while one left behind gets it back.
        EXPECT_EQ(carried() == &hare(), c.carried);
        EXPECT_EQ(fc().Picked, c.carried);
        EXPECT_EQ(anim().GetBool("Picked"), c.carried);
        EXPECT_EQ(hare().getComponent<BoxCollider>()->enabled(), !c.carried);
    }
}

TEST_F(SpecialAttackTest, ATargetThatVanishesEndsTheAttackCleanlyWithoutSpendingStock) {
    // A positive value is the delay after launch, and 0.0 means waiting for slow motion instead.
    // The creature starts about 22 m away (10 m down, 20 m ahead), so after 0.3 s the bird is
    // still approaching.
    for (double after : {0.3, 0.0}) {
        SCOPED_TRACE(after > 0 ? "during the approach" : "at the strike");
        ready(7, 2);
        special().Activate_Deacivate_Targets();
        touch(prey + glm::vec3(0, 0.5f, 0));
        ASSERT_GT(stepUntil([&] { return special().Attack; }, 0.2), 0);
        if (after > 0)
            rt.stepSeconds(after);
        else
            ASSERT_GT(stepUntil([&] { return Time::timeScale() == 0.5f; }, 5.0), 0);
        Destroy(hare());
        // With 60 frames and 50 physics steps a second, a step comes every 1.2 frames, or 2.4 at
        // half speed. Six frames therefore hold at least two steps in which the loss can be
        // noticed.
        rt.step(6); // at half speed a physics step comes every 2.4 frames
        EXPECT_FALSE(special().Attack);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_TRUE(shown("Bird/MainCamera"));
        EXPECT_FALSE(shown("Bird/AttackCam"));
        EXPECT_TRUE(fc().enabled());
        EXPECT_TRUE(shown("Canvas/AttackBtn"));
        // Waits well past the moment of a normal strike, so that a charge arriving late would show
        // up.
        rt.stepSeconds(3.0);
        EXPECT_EQ(special().remainaingAttacks, 2);
        EXPECT_EQ(rt.prefs().getInt(SavedState::attack), 2);
    }
}

TEST_F(SpecialAttackTest, APackBoughtWithCoinsAddsItsUses) {
    ready(3, 1);
    // The pack costs 300 coins and gives 3 uses: 500 coins become 200, and the stock of 1 becomes
    // 4 in the open scene without loading it again.
    rt.currency().addConsumable({"AttackPack3", "coins", 300, 3});
    rt.currency().set(CurrencyStore::coins, 500);
    ASSERT_TRUE(rt.currency().buyConsumable("AttackPack3"));
    EXPECT_EQ(special().remainaingAttacks, 4);
    EXPECT_EQ(rt.prefs().getInt(SavedState::attack), 4);
    EXPECT_EQ(rt.currency().consumableCount("AttackPack3"), 0) << "not kept as an item";
    EXPECT_EQ(coins(), 200);
}

} // namespace
} // namespace talon::test
