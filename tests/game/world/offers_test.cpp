// Offers paid with coins or a rewarded video on the bird: revive, the seller, the double
// reward and the coin offer; the seller's zone; special-attack packs for coins.
#include <gtest/gtest.h>

#include "game/ads/AdsSequence.h"
#include "game/combat/AttackPackOffer.h"
#include "game/world/Seller.h"
#include "platform/ui/Text.h"
#include "tests/game/world/WorldFixture.h"

namespace talon::test {
namespace {

// Drives the paid offers of the play scene by calling the game's own handlers and checking what
// was paid, which panels show and how the bird is left. Each test opens a quest first, because the
// objects the fixture looks up belong to that scene, then sets a balance or a health and takes an
// offer. A coin purchase settles within the call, while a video takes two steps: WatchVideo
// records the choice, and the completion event pays for the choice still pending. The event is
// static, so completeVideo needs no ad and no reference to the bird.
class Offers : public WorldTest {
  protected:
    // A seller's stall two metres ahead, its talk button, the offer and thank-you panels.
    void openWithSeller(int quest = 11) {
        Json stall = volume("Stall", "Untagged", {0, 0.5f, 8}, 4.0f);
        stall["components"].push_back({{"type", "Seller"}, {"TalkBtn", "Quests/Talk"}});
        open(quest, {stall, node("Talk", Json::array(), Json::array(), false),
                     node("BuyGemsPnl", Json::array(), Json::array(), false),
                     node("gemsBoughtPnl", Json::array(), Json::array(), false),
                     node("Score", Json::array({{{"type", "Text"}}})),
                     node("ScoreOnSuccess", Json::array({{{"type", "Text"}}}))});
        // The panels are wired by hand after the scene is open, since their paths under Quests
        // resolve only once the nodes exist.
        game().BuyGemsPnl = find("Quests/BuyGemsPnl");
        game().gemsBoughtPnl = find("Quests/gemsBoughtPnl");
        qm().CurrentScore = find("Quests/Score")->getComponent<ui::Text>();
        qm().scoreOnSuccess = find("Quests/ScoreOnSuccess")->getComponent<ui::Text>();
    }
    Seller& seller() { return *find("Quests/Stall")->getComponent<Seller>(); }
    void setCoins(int n) {
        rt.currency().set(CurrencyStore::coins, n);
        // Runs after the store is written and adds zero, so the balance stays n while the score
        // code runs against the new figure.
        qm().UpdateScore(0);
    }
    static void completeVideo() { AdsSequence::onRewardedVideoAdCompletedEvent.raise(); }
    // The bird down, as health running out leaves it.
    void down(float startHealth, float health) {
        PlayerHealth& h = this->health();
        h.startingHealth = startHealth;
        h.currentHealth = health;
        // Without regeneration, the health a test reads later is exactly what the offer left.
        h.healthRegen = 0;
        qm().OpenRevive();
        find("Canvas/RevivePnl")->setActive(true);
        find("Canvas/GameBtns")->setActive(false);
    }
};

// Coins cost 500 and give back 70 of 100 starting points: -3 becomes 67, and 800 coins become 300.
// A video gives 40 points for no coins, so -3 becomes 37. The last case starts at 110 of 120 and
// ends at 120, because the gain stops at the starting health.
TEST_F(Offers, ReviveWithCoinsOrVideo) {
    struct Case {
        const char* what;
        bool coins;
        int balance;
        float s, h;
        float health; // after
        int balanceAfter;
        float bars; // hunger and thirst after, or < 0 when untouched
        bool revived;
    } cases[] = {
        {"coins", true, 800, 100, -3, 67, 300, 0.9f, true},
        {"coins, balance exactly 500", true, 500, 100, -3, 67, 0, 0.9f, true},
        {"coins, balance 499", true, 499, 100, -3, -3, 499, -1, false},
        {"video", false, 0, 100, -3, 37, 0, 0.8f, true},
        {"video, health above zero", false, 40, 120, 110, 120, 40, 0.8f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWithSeller(3);
        int shopCalls = 0;
        // Added after the scene is opened, so that it hangs on this case's quest manager.
        qm().EventGoToShop.addListener([&] { ++shopCalls; });
        setCoins(c.balance);
        // The bars start at different levels, yet both must end at the same figure: a revival sets
        // them to 0.9 or 0.8 and does not add to what was there.
        image("Canvas/EatStatusBar").setFillAmount(0.0f);
        image("Canvas/DrinkStatusBar").setFillAmount(0.5f);
        down(c.s, c.h);
        ASSERT_EQ(Time::timeScale(), 0.0f);
        if (c.coins) {
            game().HealPlayer(true);
        } else {
            game().WatchVideo(GamePlay::choiceRevive);
            completeVideo();
        }
        EXPECT_FLOAT_EQ(health().currentHealth, c.health);
        EXPECT_EQ(coins(), c.balanceAfter);
        // The one refused case is 499 coins, a coin short, which must send the player to the shop
        // and leave the offer up with time stopped.
        EXPECT_EQ(shopCalls, c.revived ? 0 : 1);
        EXPECT_EQ(shown("Canvas/RevivePnl"), !c.revived);
        EXPECT_EQ(bird().compareTag("Player"), c.revived);
        EXPECT_EQ(Time::timeScale(), c.revived ? 1.0f : 0.0f);
        EXPECT_EQ(shown("Canvas/GameBtns"), c.revived);
        if (c.bars >= 0) {
            EXPECT_FLOAT_EQ(image("Canvas/EatStatusBar").fillAmount(), c.bars);
            EXPECT_FLOAT_EQ(image("Canvas/DrinkStatusBar").fillAmount(), c.bars);
        } else {
            EXPECT_FLOAT_EQ(image("Canvas/EatStatusBar").fillAmount(), 0.0f);
        }
    }
}

TEST_F(Offers, AVideoThatIsNotFinishedPaysNothingAndAFinishedOnePaysOnce) {
    openWithSeller(3);
    down(100, -3);
    game().WatchVideo(GamePlay::choiceRevive); // no sequencer here: only the choice is kept
    rt.step(5);
    EXPECT_TRUE(shown("Canvas/RevivePnl"));
    EXPECT_EQ(game().pendingChoice(), GamePlay::choiceRevive);
    completeVideo();
    EXPECT_FLOAT_EQ(health().currentHealth, 37);
    // A later video asked for elsewhere does not revive again.
    health().currentHealth = 10;
    // Raised with no new WatchVideo before it. The first completion used up the choice, so the
    // health stays at 10 and the pending choice reads 0.
    completeVideo();
    EXPECT_FLOAT_EQ(health().currentHealth, 10);
    EXPECT_EQ(game().pendingChoice(), 0);
}

TEST_F(Offers, ADisabledBirdHearsNoVideo) {
    openWithSeller(3);
    setCoins(100);
    qm().currentScore = 400;
    game().WatchVideo(GamePlay::choiceDouble);
    game().setEnabled(false);
    completeVideo();
    EXPECT_EQ(coins(), 100);
    // The choice outlives the disabling: once enabled, the next completion pays the 400 score on
    // top of 100 coins.
    game().setEnabled(true);
    completeVideo();
    EXPECT_EQ(coins(), 500);
}

TEST_F(Offers, SellerPaidWithCoinsOrVideoCountsOneCheckpoint) {
    for (bool withCoins : {true, false}) {
        SCOPED_TRACE(withCoins ? "coins" : "video");
        openWithSeller();
        setCoins(250);
        // Set directly in place of walking into the stall's zone; OpenToBuy and the purchase work
        // on this seller.
        game().Seller = find("Quests/Stall");
        find("Quests/Talk")->setActive(true);
        game().OpenToBuy();
        EXPECT_TRUE(shown("Quests/BuyGemsPnl"));
        EXPECT_FALSE(shown("Quests/Talk"));
        EXPECT_FALSE(fc().enabled());
        // CheckPoint is static, so the test compares with the value just before the purchase and
        // does not expect a fixed count.
        int before = GamePlay::CheckPoint;
        if (withCoins) {
            game().BuyGemsWithCoins();
        } else {
            game().WatchVideo(GamePlay::choiceSeller);
            completeVideo();
        }
        EXPECT_EQ(GamePlay::CheckPoint, before + 1);
        // The price is 250, so a balance of exactly that is enough and leaves nothing.
        EXPECT_EQ(coins(), withCoins ? 0 : 250);
        EXPECT_TRUE(seller().Sold);
        EXPECT_TRUE(shown("Quests/gemsBoughtPnl"));
        EXPECT_FALSE(shown("Quests/BuyGemsPnl"));
        game().CloseBuyPnl();
        EXPECT_TRUE(fc().enabled());
        EXPECT_FALSE(shown("Quests/gemsBoughtPnl"));
    }
}

TEST_F(Offers, SellerWithTooFewCoinsOpensTheCoinOfferAndTheBirdIsTaggedAgainOnLeaving) {
    openWithSeller();
    int shopCalls = 0;
    qm().EventGoToShop.addListener([&] { ++shopCalls; });
    // One coin below the price, the highest balance that must be refused.
    setCoins(249);
    game().Seller = find("Quests/Stall");
    game().OpenToBuy();
    game().BuyGemsWithCoins();
    EXPECT_EQ(shopCalls, 1);
    EXPECT_EQ(coins(), 249);
    EXPECT_FALSE(seller().Sold);
    EXPECT_TRUE(shown("Quests/BuyGemsPnl"));
    EXPECT_FALSE(bird().compareTag("Player"));
    game().CloseBuyPnl();
    EXPECT_TRUE(bird().compareTag("Player"));
    EXPECT_TRUE(shown("Quests/Talk")); // not sold: the seller still offers
}

// Doubling changes the score itself, so a second video pays the doubled figure: 1000 + 400 = 1400
// with the score at 800, then 1400 + 800 = 2200 with the score at 1600.
TEST_F(Offers, DoubleRewardPaysTheQuestScoreAgainAndShowsTheDoubledFigure) {
    openWithSeller(3);
    setCoins(1000);
    qm().currentScore = 400;
    game().WatchVideo(GamePlay::choiceDouble);
    completeVideo();
    EXPECT_EQ(coins(), 1400);
    EXPECT_EQ(qm().currentScore, 800);
    EXPECT_EQ(qm().CurrentScore->text, "800");
    EXPECT_EQ(qm().scoreOnSuccess->text, "800");
    game().WatchVideo(GamePlay::choiceDouble);
    completeVideo();
    EXPECT_EQ(coins(), 2200);
    EXPECT_EQ(qm().scoreOnSuccess->text, "1600");
}

TEST_F(Offers, CoinOfferVideoPays250) {
    openWithSeller(3);
    setCoins(100);
    game().WatchVideo(GamePlay::choiceCoins);
    completeVideo();
    EXPECT_EQ(coins(), 350);
}

TEST_F(Offers, TalkButtonOnlyForAGroundedBirdAtASellerNotSold) {
    struct Case {
        const char* what;
        bool flying, sold, talk;
    } cases[] = {
        {"walks in", false, false, true}, {"flies in", true, false, false}, {"sold", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWithSeller();
        seller().Sold = c.sold;
        if (c.flying)
            hoverAt({0, 3, 8});
        else
            bird().transform().setPosition({0, 0.3f, 8});
        // Set by hand before the frames run, since the button depends on the bird being grounded
        // while it is in the zone.
        if (!c.flying) fc().isGrounded = true;
        rt.step(3);
        EXPECT_EQ(shown("Quests/Talk"), c.talk);
        // The bird's Seller must follow the button: it is the stall only where talking is offered,
        // so a flying bird or a sold stall leaves it otherwise.
        EXPECT_EQ(game().Seller.get() == find("Quests/Stall"), c.talk);
        // Leaving hides it again.
        bird().transform().setPosition({0, 0.3f, -20});
        rt.step(3);
        EXPECT_FALSE(shown("Quests/Talk"));
    }
}

TEST_F(Offers, AttackPackForCoinsWhileTheStockIsLow) {
    Json offer = node("Offer", Json::array({{{"type", "AttackPackOffer"}, {"buyBtn", "Quests/Offer/Buy"}}}),
                      Json::array({node("Buy", Json::array(), Json::array(), false)}));
    open(3, {offer});
    auto& pack = *find("Quests/Offer")->getComponent<AttackPackOffer>();
    special().remainaingAttacks = 1;
    rt.currency().set(CurrencyStore::coins, 299);
    // The button is brought up to date as frames run, so each change of balance needs a step
    // before it is checked.
    rt.step(1);
    EXPECT_FALSE(shown("Quests/Offer/Buy"));
    // Called although the button is hidden: Buy checks the balance itself, and at 299 coins adds
    // no attacks.
    pack.Buy();
    EXPECT_EQ(special().remainaingAttacks, 1);
    rt.currency().set(CurrencyStore::coins, 300);
    rt.step(1);
    EXPECT_TRUE(shown("Quests/Offer/Buy"));
    pack.Buy();
    // A pack costs 300 and holds three attacks, so 1 becomes 4, and the new stock is also written
    // to the preferences.
    EXPECT_EQ(special().remainaingAttacks, 4);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(rt.prefs().getInt(SavedState::attack), 4);
    rt.currency().set(CurrencyStore::coins, 900);
    rt.step(1);
    EXPECT_FALSE(shown("Quests/Offer/Buy")); // the stock is no longer low
}

} // namespace
} // namespace talon::test
