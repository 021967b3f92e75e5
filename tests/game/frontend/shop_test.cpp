// The bird shop of the shipped menu scene: opening (first-visit grant, bird 0 owned,
// reset after a finished game), the purchase rules, the video offer and the skin handed
// to play.
#include "game/ads/AdsSequence.h"
#include "game/frontend/inappurchase.h"
#include "game/quests/SavedState.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "tests/game/frontend/FrontendFixture.h"

namespace talon::test {
namespace {

// Reaches the shop as a player does, through the menu's buttons, then clicks birds and panels and
// checks the stored keys, the coin balance and the objects shown. Ownership is one preference per
// bird, named after the bird, while the chosen skin is a number in setTexture that play reads
// later. Preferences are prepared before the scene opens, because opening the shop already acts on
// them; coins can also be set once it is open.
const std::string SHOP = "Canvas/InApp/";

// The menu opened on a data folder that `before` prepares, then the shop through the
// menu's play buttons.
struct Shop : Game {
    // Each click shows the panel that holds the next button, so the order is fixed. The checks are
    // EXPECT because ASSERT returns from the function and cannot be used in a constructor.
    explicit Shop(const std::function<void(Runtime&)>& before = {}) : Game({}, before) {
        rt->step(1);
        EXPECT_TRUE(click("Canvas/MainMenu/MainPanel/PlayButton"));
        EXPECT_TRUE(click("Canvas/MainMenu/ChoosePlayerPnl/Player1Btn"));
        EXPECT_TRUE(click("Canvas/MainMenu/chooseGame/PlayButton"));
        rt->step(2);
        EXPECT_TRUE(active("Canvas/InApp"));
    }
    inappurchase& shop() const { return get<inappurchase>("Canvas/InApp"); }
    // The default of -1 tells a key that was never written from a stored 0: an unbought bird reads
    // -1 on a fresh install but 0 after a finished game's reset.
    int pref(const char* key, int otherwise = -1) const { return rt->prefs().getInt(key, otherwise); }
    int coins() const { return rt->currency().balance(CurrencyStore::coins); }
    void setCoins(int n) const { rt->currency().set(CurrencyStore::coins, n); }
};

TEST(BirdShop, FirstOpeningGrantsAttacksOwnsBirdZeroAndOffersPlay) {
    Shop s;
    EXPECT_EQ(s.pref(SavedState::start), 1);
    EXPECT_EQ(s.pref(SavedState::attack), 2);
    EXPECT_EQ(s.pref("StarterBird"), 1);
    EXPECT_EQ(s.pref("AmberHawk"), -1);
    EXPECT_EQ(s.pref(SavedState::setTexture), 0);
    EXPECT_TRUE(s.active(SHOP + "PlayButton"));
    EXPECT_FALSE(s.active(SHOP + "BuyButton"));
    EXPECT_TRUE(s.active("Perch/StarterBird"));
    EXPECT_FALSE(s.active("Perch/AmberHawk"));
    EXPECT_FALSE(s.active("Perch/MenuBird"));
}

TEST(BirdShop, LaterOpeningsLeaveTheStockAlone) {
    Shop s([](Runtime& rt) {
        rt.prefs().setInt(SavedState::start, 1);
        rt.prefs().setInt(SavedState::attack, 7);
    });
    // A repeated grant would show as some value other than the stored 7; the start key is what
    // marks the first visit as done.
    EXPECT_EQ(s.pref(SavedState::attack), 7);
}

TEST(BirdShop, AFinishedGameResetsProgressAndBirdsButNotCoins) {
    Shop s([](Runtime& rt) {
        rt.prefs().setInt(SavedState::gameEnd, 1);
        rt.prefs().setInt(SavedState::score, 900);
        rt.prefs().setInt(SavedState::currentQuest, 17);
        rt.prefs().setInt("StarterBird", 1);
        rt.prefs().setInt("AmberHawk", 1);
        rt.prefs().setInt("EmberHawk", 1);
        rt.currency().set(CurrencyStore::coins, 1234);
    });
    EXPECT_EQ(s.pref(SavedState::gameEnd), 0);
    EXPECT_EQ(s.pref(SavedState::score), 0);
    EXPECT_EQ(s.pref(SavedState::currentQuest), 0);
    // The reset covers the birds, yet bird 0 ends up owned, since every opening needs one bird
    // that can be played. The others are stored as 0, not removed.
    EXPECT_EQ(s.pref("StarterBird"), 1);
    EXPECT_EQ(s.pref("AmberHawk"), 0);
    EXPECT_EQ(s.pref("EmberHawk"), 0);
    EXPECT_EQ(s.coins(), 1234);
}

TEST(BirdShop, PurchaseRules) {
    struct Case {
        const char* what;
        int balance;
        int balanceAfter;
        bool bought;
    } cases[] = {
        {"more than the price", 2000, 500, true},
        {"exactly the price", 1500, 0, true},
        {"one short", 1499, 1499, false},
    };
    // At a price of 1500, a balance of 2000 leaves 500 and exactly 1500 leaves 0, so equality is
    // enough to buy. With 1499 nothing is taken and the video panel opens instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop s;
        s.setCoins(c.balance);
        s.rt->step(1);
        ASSERT_TRUE(s.click(SHOP + "Bird1Btn"));
        EXPECT_EQ(s.get<ui::Text>(SHOP + "Price/Value").text, "1500");
        EXPECT_TRUE(s.active("Perch/AmberHawk"));
        EXPECT_FALSE(s.active("Perch/StarterBird"));
        EXPECT_FALSE(s.active(SHOP + "PlayButton")); // not owned
        // The buy button only opens the question; coins move when the yes button is clicked.
        ASSERT_TRUE(s.click(SHOP + "BuyButton"));
        ASSERT_TRUE(s.click(SHOP + "BuyPnl/YesButton"));
        s.rt->step(1);
        EXPECT_EQ(s.coins(), c.balanceAfter);
        EXPECT_EQ(s.pref("AmberHawk"), c.bought ? 1 : -1);
        EXPECT_EQ(s.active(SHOP + "PlayButton"), c.bought);
        EXPECT_EQ(s.active(SHOP + "WatchVideoPnl"), !c.bought);
        EXPECT_FALSE(s.active(SHOP + "BuyPnl"));
        // The skin is stored when the bird is selected, so it is 1 even when the purchase was
        // refused.
        EXPECT_EQ(s.pref(SavedState::setTexture), 1);
    }
}

TEST(BirdShop, ACompletedVideoAdds250AndOffersTheBuyButtonAgain) {
    Shop s;
    // 1400 is 100 short of the price, so the purchase is refused. The video lifts it to 1650, and
    // buying then leaves 150.
    s.setCoins(1400);
    s.rt->step(1);
    s.click(SHOP + "Bird1Btn");
    s.click(SHOP + "BuyButton");
    s.click(SHOP + "BuyPnl/YesButton");
    ASSERT_TRUE(s.active(SHOP + "WatchVideoPnl"));
    // Raising the event by hand takes the place of a video that was watched to its end.
    AdsSequence::onRewardedVideoAdCompletedEvent.raise();
    s.rt->step(1);
    EXPECT_EQ(s.coins(), 1650);
    EXPECT_FALSE(s.active(SHOP + "WatchVideoPnl"));
    EXPECT_TRUE(s.active(SHOP + "BuyButton"));
    // Now the purchase goes through.
    s.click(SHOP + "BuyButton");
    s.click(SHOP + "BuyPnl/YesButton");
    EXPECT_EQ(s.coins(), 150);
    EXPECT_EQ(s.pref("AmberHawk"), 1);
}

TEST(BirdShop, HiddenShopIsPaidNothingForAVideo) {
    Shop s;
    s.setCoins(100);
    // An inactive shop must ignore the event; otherwise the balance would become 350.
    s.obj("Canvas/InApp").setActive(false);
    AdsSequence::onRewardedVideoAdCompletedEvent.raise();
    EXPECT_EQ(s.coins(), 100);
}

TEST(BirdShop, EveryOpeningStartsOnBirdZero) {
    // Owning the third bird lets the test see the play button on a bird other than the first,
    // which makes the later return to bird 0 visible.
    Shop s([](Runtime& rt) { rt.prefs().setInt("FrostHawk", 1); });
    s.click(SHOP + "Bird2Btn");
    s.rt->step(1);
    EXPECT_TRUE(s.active(SHOP + "PlayButton")); // owned
    EXPECT_EQ(s.pref(SavedState::setTexture), 2);
    s.click(SHOP + "HomeButton");
    EXPECT_GE(s.untilScene("MainMenu"), 0.0);
    // The scene being left has the same name as the one being loaded, so the wait above can end at
    // once; these frames let the new menu open.
    s.rt->step(2);
    s.click("Canvas/MainMenu/MainPanel/PlayButton");
    s.click("Canvas/MainMenu/ChoosePlayerPnl/Player1Btn");
    s.click("Canvas/MainMenu/chooseGame/PlayButton");
    s.rt->step(2);
    EXPECT_EQ(s.pref(SavedState::setTexture), 0);
    EXPECT_TRUE(s.active("Perch/StarterBird"));
    EXPECT_FALSE(s.active("Perch/FrostHawk"));
}

TEST(BirdShop, PlayLoadsTheGameWithTheChosenSkin) {
    // The bird is owned beforehand, since the play button is hidden for one that is not.
    Shop s([](Runtime& rt) { rt.prefs().setInt("EmberHawk", 1); });
    s.click(SHOP + "Bird3Btn");
    s.rt->step(1);
    ASSERT_TRUE(s.click(SHOP + "PlayButton"));
    EXPECT_GE(s.untilScene("Loading"), 0.0);
    // The skin is read after the scene has changed: the preference carries the choice into play,
    // as the shop's objects are gone by then.
    EXPECT_EQ(s.pref(SavedState::setTexture), 3);
}

} // namespace
} // namespace talon::test
