// The menu's reward calendar and timed gift: what a claim pays, through the menu's buttons.
#include "game/frontend/DailyRewards.h"

#include "game/quests/SavedState.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "tests/game/frontend/FrontendFixture.h"

namespace talon::test {
namespace {

// Works the reward calendar and the timed gift by clicking the menu scene's buttons, and compares
// the coin balance and the stored attack count before and after each claim. Wall time comes from a
// Clock that the tests move forward by hand. It is declared before the Game, so it is in place
// when the scene opens and is removed only after the Game is gone. The payout by gift place is
// called directly, without a click.
const std::string R = "Canvas/MainMenu/Rewards/CalendarPnl/Box/";

struct Clock {
    std::int64_t now = 1798106400; // 2026-12-24 10:00 UTC
    Clock() {
        // The source reads now through this object, so advancing now is enough to change the time.
        // The destructor has to take the source out again, or it would point at a dead object.
        RewardClock::setSource([this] { return now; });
    }
    ~Clock() { RewardClock::setSource({}); }
};

TEST(DailyRewards, ClaimsPayCoinsOrSpecialAttacksOncePerDay) {
    Clock clock;
    Game g({}, [](Runtime& rt) { rt.prefs().setInt(SavedState::attack, 2); });
    auto coins = [&] { return g.rt->currency().balance(CurrencyStore::coins); };
    auto attacks = [&] { return g.rt->prefs().getInt(SavedState::attack); };
    g.rt->step(1);
    EXPECT_TRUE(g.active("Canvas/MainMenu/MainPanel/RewardsButton/Notice"));
    ASSERT_TRUE(g.click("Canvas/MainMenu/MainPanel/RewardsButton"));
    ASSERT_TRUE(g.active(R));
    const auto& days = g.get<DailyRewards>("Canvas/MainMenu/Rewards").rewards;
    ASSERT_EQ(days.size(), 7u);
    int coins0 = coins();
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        int c = coins(), a = attacks();
        ASSERT_TRUE(g.click(R + "ClaimButton"));
        // The unit text decides which store must grow by the amount, and the other must not move.
        bool paysCoins = days[d].unit.find("Coin") != std::string::npos;
        EXPECT_EQ(coins() - c, paysCoins ? days[d].amount : 0);
        EXPECT_EQ(attacks() - a, paysCoins ? 0 : days[d].amount);
        g.rt->step(1);
        EXPECT_FALSE(g.click(R + "ClaimButton")); // once a day
        clock.now += 86400;
        g.rt->step(1);
    }
    EXPECT_GT(coins(), coins0);
    EXPECT_EQ(attacks(), 2 + days[2].amount); // the third day pays special attacks
}

TEST(DailyRewards, TimedGiftsPayCoinsOrAttacksByTheirPlace) {
    Game g;
    struct Case {
        int index, coins, attacks;
    };
    // The place decides the payout, not the unit: 30 at place 0 adds 30 coins, at place 1 adds 30
    // attacks, and at place 2 adds neither.
    for (const Case& c : {Case{0, 30, 0}, Case{1, 0, 30}, Case{2, 0, 0}}) {
        SCOPED_TRACE(c.index);
        int coins = g.rt->currency().balance(CurrencyStore::coins);
        int attacks = g.rt->prefs().getInt(SavedState::attack);
        DailyRewards::payTimed(c.index, Reward{"Gift", 30});
        EXPECT_EQ(g.rt->currency().balance(CurrencyStore::coins) - coins, c.coins);
        EXPECT_EQ(g.rt->prefs().getInt(SavedState::attack) - attacks, c.attacks);
    }
}

TEST(DailyRewards, TheGiftComesBackAfterItsHours) {
    Clock clock;
    Game menu;
    menu.rt->step(1);
    ASSERT_TRUE(menu.click("Canvas/MainMenu/MainPanel/RewardsButton"));
    ASSERT_TRUE(menu.click(R + "GiftButton"));
    menu.rt->step(1);
    EXPECT_FALSE(menu.get<ui::Button>(R + "GiftButton").interactable);
    // Four hours is 14400 seconds, and the button changes on a frame, hence the step before it is
    // read.
    clock.now += 4 * 3600;
    menu.rt->step(1);
    EXPECT_TRUE(menu.get<ui::Button>(R + "GiftButton").interactable);
}

} // namespace
} // namespace talon::test
