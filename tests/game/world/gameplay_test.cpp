// The bird's actions in the world: meals, carrying and delivery, drinking, checkpoints,
// hunger and thirst, skins, the food zone and item labels.
#include "tests/game/world/WorldFixture.h"

#include "game/combat/EnemyPickedCheck.h"
#include "game/combat/EnemyTarget.h"
#include "game/world/FoodScript.h"
#include "game/world/UI_Enabler.h"
#include "platform/anim/ClipAnimation.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Renderer.h"

namespace talon::test {
namespace {

// A creature's body: its solid box below the bird, its reach volume around it.
Json deadTarget(const std::string& name, glm::vec3 p) {
    Json body = tagged(creature(name, p), "Dead");
    // The index counts on the order in which creature() lists its components; a change of that
    // order would take a different component off here.
    body["components"].erase(2); // no brain: only the body is left
    return body;
}

// Tests place the bird by hand and then press keys or buttons, so each step between the two gives
// the world frames in which to notice where the bird is.
struct GamePlayTest : WorldTest {
    // Hovering with an item of quest 2 in the talons (flight back after the hold).
    void carryItem(std::vector<Json> more = {}) {
        // The list is passed by value, so the caller's own copy stays as it was; the branch goes
        // in last.
        more.push_back(item("Branch", {0, 10, 0}));
        open(2, more);
        hoverAt({0, 10, 0});
        // The pick key acts only while its button is offered, and that takes frames after the bird
        // arrives.
        rt.step(2);
        ASSERT_TRUE(shown("Canvas/Pick"));
        script().keyTap('p');
        // Picking up switches flight off for one second; 1.1 s outlasts it, so the bird can fly
        // again when the test goes on.
        rt.stepSeconds(1.1);
        ASSERT_EQ(carried(), named("Branch"));
        hoverAt({0, 10, 0});
    }
};

// Follows one meal from the press to the camera's return, once for each way to start it; both ways
// must give the same times, coins and bar.
TEST_F(GamePlayTest, AMealTakesThreeSecondsPaysFiftyAndTheCameraReturnsLater) {
    struct Case {
        const char* name;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"key E", [&] { script().keyTap('e'); }},
        {"the eat button", [&] { EXPECT_TRUE(click("Canvas/Eat")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(0, {deadBody("Body", {0.6f, 0.3f, 0})});
        // Zeroed after the world opens, so the count of 1 below is this meal's alone and not a sum
        // over both passes.
        GamePlay::EatCount = 0;
        ASSERT_TRUE(fc().isGrounded);
        EXPECT_TRUE(shown("Canvas/Eat"));
        // Half full leaves room to see the whole gain: 0.5 + 0.3 gives 0.8, below the full bar at
        // 1 where part of it could be lost.
        image("Canvas/EatStatusBar").setFillAmount(0.5f);
        int before = coins();

        c.press();
        rt.step(2);
        EXPECT_TRUE(game().Action);
        EXPECT_TRUE(shown("Canvas/ActionBar"));
        EXPECT_TRUE(shown("Bird/EatCam"));
        EXPECT_FALSE(shown("Bird/MainCamera"));
        EXPECT_FALSE(shown("Canvas/GameBtns"));

        // The body's disappearance marks the end of the meal. The limit of 4 s lies beyond the
        // expected 3 s, so a late meal is still timed.
        int frames = stepUntil([&] { return find("Quests/Body") == nullptr; }, 4.0);
        ASSERT_GT(frames, 0) << "the body was never eaten";
        // The two frames stepped after the press are not in this count; the tolerance takes them
        // in.
        EXPECT_NEAR(seconds(frames), 3.0, 0.1);
        EXPECT_EQ(GamePlay::EatCount, 1);
        EXPECT_NEAR(image("Canvas/EatStatusBar").fillAmount(), 0.8f, 0.01f);
        EXPECT_EQ(coins(), before + 50);
        EXPECT_EQ(qm().currentScore, 50);
        EXPECT_FALSE(game().Action);
        EXPECT_FALSE(shown("Canvas/Eat"));
        EXPECT_TRUE(shown("Canvas/GameBtns"));

        // Timed from the moment the body is gone, so the main camera is back about 4.5 s after the
        // press (3 + 1.5).
        int back = stepUntil([&] { return shown("Bird/MainCamera"); }, 2.0);
        EXPECT_NEAR(seconds(back), 1.5, 0.05);
        EXPECT_FALSE(shown("Bird/EatCam"));
    }
}

// The keys act only where their button is offered: a keyboard cannot start a meal in
// flight, pick outside the carrying quests or pick a living creature.
TEST_F(GamePlayTest, PickIsOfferedOnlyInFlightInTheCarryingQuestsAndNeverOverTheLiving) {
    struct Case {
        const char* name;
        int quest;
        Json object;
        bool flying;
        bool offered;
    };
    // The same item as the branch with another tag, which shows that the tag alone can withhold
    // the offer.
    Json living = tagged(item("Thing", {0, 10, 5}), "Respawn");
    // The body lies at height 0 while the bird hovers at 10, so the offer depends on the reach
    // volume and not on touching the solid box.
    Json targetBody = deadTarget("Thing", {0, 0, 5});
    const Case cases[] = {
        {"a branch in quest 2, flying", 2, item("Thing", {0, 10, 5}), true, true},
        {"a branch in quest 16, flying", 16, item("Thing", {0, 10, 5}), true, true},
        {"a branch in quest 3, flying", 3, item("Thing", {0, 10, 5}), true, false},
        {"a branch in quest 2, on the ground", 2, item("Thing", {0.6f, 0.3f, 0}), false, false},
        {"a living creature in quest 1, flying", 1, living, true, false},
        {"a creature's body in quest 1, flying", 1, targetBody, true, true},
        {"a creature's body in quest 23, flying", 23, targetBody, true, true},
        {"a creature's body in quest 3, flying", 3, targetBody, true, false},
        {"a body that is no target in quest 1, flying", 1, deadBody("Thing", {0, 10, 5}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.quest, {c.object});
        // Without this call the bird stays on the ground at its start, next to the one object
        // placed at (0.6, 0.3, 0).
        if (c.flying) hoverAt({0, 10, 5});
        rt.step(3);
        EXPECT_EQ(shown("Canvas/Pick"), c.offered);
        // Both keys are pressed in every case, offered or not: where the button is missing, the
        // pick key must leave the talons empty.
        script().keyTap('p');
        script().keyTap('e');
        rt.step(3);
        EXPECT_EQ(carried() != nullptr, c.offered);
        EXPECT_EQ(fc().Picked, c.offered);
        EXPECT_FALSE(game().Action) << "no meal in flight or of a branch";
    }
}

TEST_F(GamePlayTest, PickingUpHoldsTheItemAndGivesFlightBackASecondLater) {
    open(2, {item("Branch", {0, 10, 0})});
    hoverAt({0, 10, 0});
    rt.step(2);
    script().keyTap('p');
    // Three frames fall well inside the one-second hold, so the checks below see flight still
    // switched off.
    rt.step(3);
    GameObject* branch = named("Branch");
    ASSERT_EQ(carried(), branch);
    EXPECT_TRUE(anim().GetBool("Picked"));
    EXPECT_FALSE(fc().enabled());
    EXPECT_FALSE(branch->getComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(branch->transform().child(0)->gameObject().activeSelf()) << "its label zone is hidden";
    // The item sits exactly at its parent's origin, which is why the comparison needs no
    // tolerance.
    EXPECT_EQ(glm::length(branch->transform().localPosition()), 0.0f);
    int frames = stepUntil([&] { return fc().enabled(); }, 2.0);
    EXPECT_NEAR(seconds(frames), 1.0, 0.05);
    EXPECT_TRUE(shown("Canvas/Drop")) << "carrying offers the drop button";
}

TEST_F(GamePlayTest, ADeliveryAtADropPointShowsTheHintPaysAndCountsOnce) {
    // The drop point lies 30 away from the branch, so the bird is outside it while picking up and
    // the hint can only come from the flight there.
    carryItem({volume("DropPoint", "DropPoint", {0, 10, 30})});
    int before = coins();
    GamePlay::DropCount = 0;

    hoverAt({0, 10, 30});
    rt.step(2);
    EXPECT_TRUE(shown("Canvas/Drop/Hint"));
    EXPECT_TRUE(find("Canvas/Drop")->getComponent<Animator>()->enabled());
    script().keyTap('f');
    rt.step(3);
    GameObject* branch = named("Branch");
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(carried(), nullptr);
    EXPECT_FALSE(fc().Picked);
    EXPECT_EQ(GamePlay::DropCount, 1);
    // The reward is not one fixed sum: any whole number of coins from 40 to 79 passes.
    EXPECT_GE(coins() - before, 40);
    EXPECT_LE(coins() - before, 79);
    EXPECT_EQ(branch->transform().childCount(), 1u) << "the label zone is removed";
    // The argument makes the search include inactive objects. Picking up hid the label zone, so a
    // search of active ones alone would pass even if the zone were still there.
    EXPECT_EQ(branch->getComponentInChildren<UI_Enabler>(true), nullptr);
    EXPECT_FALSE(branch->getComponent<BoxCollider>()->enabled()) << "a delivered item cannot be picked again";
    EXPECT_FALSE(branch->getComponent<Rigidbody>()->isKinematic);

    // Leaving the drop point takes the hint away.
    hoverAt({0, 10, 0});
    rt.step(2);
    EXPECT_FALSE(shown("Canvas/Drop/Hint"));
    EXPECT_FALSE(find("Canvas/Drop")->getComponent<Animator>()->enabled());
    EXPECT_EQ(GamePlay::DropCount, 1);
}

// A body pays more than a branch, 50 to 99 coins, and stays in the world for a while after the
// delivery instead of for good.
TEST_F(GamePlayTest, ADeliveredBodyPaysItsCoinsAndIsRemovedLater) {
    open(1, {deadTarget("Hare", {0, 0, 5}), volume("DropPoint", "DropPoint", {0, 10, 30})});
    hoverAt({0, 10, 5});
    rt.step(2);
    script().keyTap('p');
    rt.step(3);
    GameObject* hare = named("Hare");
    ASSERT_EQ(carried(), hare);
    EXPECT_FALSE(named("UI_Collider")->activeSelf()) << "its reach volume hides while carried";
    rt.stepSeconds(1.1);
    int before = coins();
    GamePlay::DropCount = 0;
    hoverAt({0, 10, 30});
    rt.step(2);
    script().keyTap('f');
    rt.step(3);
    EXPECT_EQ(GamePlay::DropCount, 1);
    EXPECT_GE(coins() - before, 50);
    EXPECT_LE(coins() - before, 99);
    EXPECT_EQ(hare->getComponent<EnemyTarget>(), nullptr);
    // Soon after the drop the body may be in either state, so one of the two is enough.
    EXPECT_TRUE(hare->getComponent<EnemyPickedCheck>()->Dropped ||
                hare->getComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(named("UI_Collider")->activeSelf());
    // Checks both sides of the 20 s limit: at about 19 s the body must still be there, and after
    // 1.5 s more, at about 20.5 s, it must be gone.
    rt.stepSeconds(19.0);
    EXPECT_NE(named("Hare"), nullptr);
    rt.stepSeconds(1.5);
    EXPECT_EQ(named("Hare"), nullptr) << "removed 20 s after the delivery";
}

TEST_F(GamePlayTest, ADropOutsideADropPointPaysNothingAndTheItemCanBePickedAgain) {
    carryItem();
    int before = coins();
    GamePlay::DropCount = 0;
    // The world holds no drop point here, because carryItem() was given no extra objects.
    script().keyTap('f');
    rt.step(2);
    GameObject* branch = named("Branch");
    EXPECT_EQ(carried(), nullptr);
    EXPECT_EQ(branch->transform().parent(), nullptr) << "let go of at the root";
    EXPECT_FALSE(branch->getComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(branch->getComponent<BoxCollider>()->enabled());
    EXPECT_EQ(coins(), before);
    EXPECT_EQ(GamePlay::DropCount, 0);
    EXPECT_FALSE(shown("Canvas/Drop"));

    // Picked again, it stays in the talons although the drop left it falling freely.
    rt.stepSeconds(1.1);
    hoverAt({0, 10, 0});
    // The branch has been falling since the drop, so it is put back where the bird hovers;
    // otherwise it would be out of reach for the second pick.
    branch->transform().setPosition({0, 10, 0});
    rt.step(2);
    script().keyTap('p');
    rt.step(3);
    ASSERT_EQ(carried(), branch);
    glm::vec3 held = branch->transform().position();
    rt.step(30);
    // A branch falling out of the talons would end farther from the bird than the point where it
    // was first held; 0.01 allows for rounding.
    EXPECT_LT(glm::length(branch->transform().position() - bird().transform().position()),
              glm::length(held - bird().transform().position()) + 0.01f);
    EXPECT_EQ(carried(), branch);
}

TEST_F(GamePlayTest, AnAllyOrTheNestCountsOneCheckpointOnceInItsQuests) {
    struct Case {
        int quest;
        const char* name;
        const char* tag;
        int counted;
    };
    // The nest's volume is untagged and otherwise built like the ally's, so it can be told apart
    // only by its name. Rows with 0 put a place into a quest that does not count it.
    const Case cases[] = {{14, "Ally", "Ally", 1},     {4, "Ally", "Ally", 1},  {15, "Ally", "Ally", 0},
                          {18, "Nest", "Untagged", 1}, {18, "Ally", "Ally", 0}, {14, "Nest", "Untagged", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quest) + " " + c.name);
        open(c.quest, {volume(c.name, c.tag, {20, 0.5f, 0}, 3.0f)});
        // The bird enters and leaves twice, so a count of 1 shows that the second visit adds
        // nothing.
        for (int visit = 0; visit < 2; ++visit) {
            bird().transform().setPosition({20, 0.5f, 0});
            rt.step(3);
            bird().transform().setPosition({0, 0.3f, 0});
            rt.step(3);
        }
        // The test never resets this count, so opening a world has to: the third row expects 0
        // right after two rows that reached 1.
        EXPECT_EQ(GamePlay::CheckPoint, c.counted);
    }
}

TEST_F(GamePlayTest, ADrinkFillsThirstPaysAndLeavesTheSpecialAttackHidden) {
    // The shore surrounds the bird's start, so the drink button is offered without any movement.
    open(0, {volume("Shore", "Drink", {0, 0.5f, 0})});
    ASSERT_TRUE(fc().isGrounded);
    EXPECT_TRUE(shown("Canvas/Drink"));
    EXPECT_TRUE(shown("Canvas/AttackBtn"));
    // A drink adds 0.4, so from one half the bar ends at 0.9, short of full.
    image("Canvas/DrinkStatusBar").setFillAmount(0.5f);
    int before = coins();
    EXPECT_TRUE(click("Canvas/Drink"));
    rt.step(2);
    EXPECT_TRUE(game().Action);
    EXPECT_TRUE(shown("Bird/MainCamera")) << "the camera stays";
    EXPECT_FALSE(shown("Canvas/GameBtns"));

    // A drink removes no object from the world, so its end is read from the Action flag.
    int frames = stepUntil([&] { return !game().Action; }, 4.0);
    EXPECT_NEAR(seconds(frames), 3.0, 0.1);
    EXPECT_NEAR(image("Canvas/DrinkStatusBar").fillAmount(), 0.9f, 0.01f);
    EXPECT_GE(coins() - before, 25);
    EXPECT_LE(coins() - before, 59);
    // The attack button was showing before the drink and stays hidden even though the game buttons
    // around it return.
    EXPECT_FALSE(shown("Canvas/AttackBtn"));
    EXPECT_FALSE(shown("Canvas/Drink"));
    EXPECT_TRUE(shown("Canvas/GameBtns"));
    EXPECT_TRUE(find("Canvas/MiniMap")->getComponent<ui::Canvas>()->enabled());
}

TEST_F(GamePlayTest, AnEmptyBarOpensTheReviveOfferAndBarsFreezeWhileItShows) {
    // Either bar alone must be enough to open the offer, so each is emptied in a world of its own.
    for (const char* bar : {"Canvas/EatStatusBar", "Canvas/DrinkStatusBar"}) {
        SCOPED_TRACE(bar);
        open(0);
        EXPECT_LT(image(bar).fillAmount(), 1.0f) << "the bars drain";
        image(bar).setFillAmount(0.0f);
        rt.step(1);
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_EQ(bird().tag(), "Untagged");
        // The offer stopped time, and the time scale is global; it must run again before the next
        // world opens.
        Time::setTimeScale(1.0f);
    }
    // With the offer up, nothing drains and nothing reopens it.
    open(0);
    // Shown by hand, the panel does not stop time. The scale staying at 1 proves that the empty
    // bar did not open the offer again, and that the bars hold still by themselves.
    find("Canvas/RevivePnl")->setActive(true);
    float hunger = image("Canvas/EatStatusBar").fillAmount();
    image("Canvas/DrinkStatusBar").setFillAmount(0.0f);
    rt.step(10);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // Exact equality on purpose: even the smallest drain over the ten frames would fail.
    EXPECT_EQ(image("Canvas/EatStatusBar").fillAmount(), hunger);
}

TEST_F(GamePlayTest, TheChosenSkinDressesTheBirdAndSkinZeroKeepsItsLook) {
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        // The choice is stored before the world opens, since nothing later in the test applies it.
        rt.prefs().setInt(SavedState::setTexture, skin);
        open(0);
        glm::vec4 colour = bird().getComponent<Renderer>()->material.color;
        // Checks both ways at once: skin 1 must turn the bird red, and skin 0 must not.
        EXPECT_EQ(colour == glm::vec4(1, 0, 0, 1), skin == 1);
        EXPECT_EQ(shown("Skins/Skin1"), skin == 1);
    }
}

TEST_F(GamePlayTest, TheFoodZonePlaysItsIdleOnlyInTheFirstQuest) {
    for (int quest : {0, 1}) {
        SCOPED_TRACE(quest);
        // The clips do not play automatically, so a playing idle can only have been started by the
        // script.
        Json zone = at(node("FoodZone", Json::parse(R"([
            {"type": "SphereCollider", "isTrigger": true, "radius": 3},
            {"type": "ClipAnimation", "playAutomatically": false,
             "clips": [{"name": "Kang|IdleA"}, {"name": "Kang|IdleB", "length": 3, "loop": true}]},
            {"type": "FoodScript"}])")),
                       {30, 0.5f, 0});
        open(quest, {zone});
        bird().transform().setPosition({30, 0.5f, 0});
        rt.step(3);
        auto* clips = find("Quests/FoodZone")->getComponent<ClipAnimation>();
        EXPECT_EQ(clips->IsPlaying(FoodScript::idleClip), quest == 0);
    }
}

TEST_F(GamePlayTest, ALabelShowsWhileTheBirdIsNearAndIgnoresOthersPassingThrough) {
    // Quest 3 does not offer the branch for picking, yet its label must still show.
    open(3, {item("Branch", {30, 0.5f, 0})});
    EXPECT_FALSE(shown("Quests/Branch/Label/Tag"));
    GameObject& fox = rt.engine().createObject("Fox");
    fox.setTag("Respawn");
    fox.transform().setPosition({31, 0.5f, 0});
    // Kinematic, so the fox stays at its place inside the label zone instead of falling.
    fox.addComponent<Rigidbody>().isKinematic = true;
    auto& foxBody = fox.addComponent<SphereCollider>();
    rt.step(3);
    auto* zone = find("Quests/Branch/Label")->getComponent<SphereCollider>();
    // The zone switches off collisions with this one collider; the bird's own are unaffected, as
    // its visit below shows.
    EXPECT_TRUE(Physics::GetIgnoreCollision(*zone, foxBody));
    EXPECT_FALSE(shown("Quests/Branch/Label/Tag"));

    // Two units from the branch is near enough; the bird need not touch it.
    bird().transform().setPosition({28, 0.5f, 0});
    rt.step(3);
    EXPECT_TRUE(shown("Quests/Branch/Label/Tag"));
    bird().transform().setPosition({0, 0.3f, 0});
    rt.step(3);
    EXPECT_FALSE(shown("Quests/Branch/Label/Tag"));
}

} // namespace
} // namespace talon::test
