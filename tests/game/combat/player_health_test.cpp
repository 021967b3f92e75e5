// The bird's health: the bar, regeneration with its accumulator, blows, the revive
// hand-over at zero and the final death.
#include "tests/game/world/WorldFixture.h"

#include "platform/core/Log.h"

namespace talon::test {
namespace {

struct HealthTest : WorldTest {
    int reviveOffers = 0;
    void openCounting(int quest = 0) {
        open(quest);
        health().healthRegen = 1.5f;
        qm().EventOpenRevive.addListener([this] { ++reviveOffers; });
    }
    float bar() { return image("Canvas/HealthBar").fillAmount(); }
};

TEST_F(HealthTest, TheBarShowsAHundredPointsAsFullWhateverTheStartingHealth) {
    open(0);
    health().healthRegen = 0.0f;
    for (auto [points, fill] : {std::pair{100.0f, 1.0f}, {50.0f, 0.5f}, {120.0f, 1.0f}, {-5.0f, 0.0f}}) {
        SCOPED_TRACE(points);
        health().currentHealth = points;
        rt.step(1);
        EXPECT_FLOAT_EQ(bar(), fill);
    }
}

TEST_F(HealthTest, RegenerationGivesWholePointsSlowerThanItsRateAndStopsAtAHundred) {
    openCounting();
    // At 1.3 points per second and 60 frames a second the accumulator passes 1 after
    // 47 frames, at 1.018, and the excess is dropped.
    health().healthRegen = 1.3f;
    health().currentHealth = 80.0f;
    rt.stepSeconds(10.0);
    // The first point comes at once (the accumulator grew while health was full), then
    // one every 47 frames: 13 in 600 frames, where the rate alone would give 14.
    EXPECT_EQ(health().currentHealth, 80.0f + 13.0f);
    health().healthRegen = 1.5f;

    struct Case {
        float from, after;
    };
    for (Case c : {Case{99.0f, 100.0f}, Case{100.0f, 100.0f}, Case{130.0f, 130.0f}}) {
        SCOPED_TRACE(c.from);
        health().currentHealth = c.from;
        rt.stepSeconds(5.0);
        EXPECT_EQ(health().currentHealth, c.after);
    }
}

TEST_F(HealthTest, ABirdLongAtFullHealthRegainsItsFirstPointInTheFrameAfterAHit) {
    openCounting();
    health().currentHealth = 100.0f;
    rt.stepSeconds(60.0);
    health().DamagePlayer(10.0f);
    EXPECT_EQ(health().currentHealth, 90.0f);
    rt.step(1);
    EXPECT_EQ(health().currentHealth, 91.0f);
}

TEST_F(HealthTest, BlowsAtOrBelowZeroOfferTheReviveEachTimeAndNothingHurtsTheDead) {
    openCounting();
    health().healthRegen = 0.0f;
    health().currentHealth = 20.0f;
    health().DamagePlayer(30.0f);
    EXPECT_EQ(health().currentHealth, -10.0f);
    EXPECT_EQ(bird().tag(), "Untagged");
    EXPECT_EQ(reviveOffers, 1);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    health().DamagePlayer(5.0f);
    EXPECT_EQ(health().currentHealth, -15.0f);
    EXPECT_EQ(reviveOffers, 2);

    health().isDead = true;
    health().DamagePlayer(5.0f);
    EXPECT_EQ(health().currentHealth, -15.0f);
    EXPECT_EQ(reviveOffers, 2);
}

TEST_F(HealthTest, TheFinalDeathFailsTheQuestOrRemovesTheBird) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "removed" : "falls");
        openCounting();
        Log::capture().clear();
        health().destroyPlayerOnDeath = destroy;
        health().playerDied();
        rt.step(2);
        EXPECT_EQ(shown("Canvas/FailurePanel"), !destroy);
        EXPECT_EQ(rt.engine().findByName("Bird") == nullptr, destroy);
        if (destroy) continue;
        EXPECT_TRUE(health().isDead);
        EXPECT_EQ(bird().tag(), "Untagged");
        EXPECT_TRUE(bird().getComponent<Rigidbody>()->useGravity);
        bool logged = false;
        for (const auto& line : Log::capture().lines())
            logged |= line.find("Player has died") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

} // namespace
} // namespace talon::test
