/*
 * Runs the shop around textureNo, the bird on display, and scorecount, a copy of the coin balance.
 * start() settles the saved state, the first update() calls opening() to show bird 0, and later
 * updates refresh the balance and save the selection. ChooseTexture() switches birds and offers
 * either play or buy; openbuyy() leads on to buy() or to the video panel. The reward arrives
 * through an event subscribed to while the component is enabled.
 */
#include "game/frontend/inappurchase.h"

#include "game/ads/AdsSequence.h"
#include "game/frontend/gameStartPoint.h"
#include "game/quests/SavedState.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Show.h"
#include "platform/ui/Text.h"

namespace talon {

namespace {

int balance() {
    CurrencyStore* c = CurrencyStore::current();
    return c ? c->balance(CurrencyStore::coins) : 0;
}

} // namespace

inappurchase::inappurchase() : playerData(3) {}

// The bird list selected by p, or null when p is out of range; callers must check. The pointer is
// into playerData, so resizing that vector invalidates it.
playerSetting* inappurchase::list() {
    return p >= 0 && p < static_cast<int>(playerData.size()) ? &playerData[static_cast<std::size_t>(p)]
                                                             : nullptr;
}

// The display object's name is the preference key, so renaming a bird's object loses its saved
// purchase. A missing bird, list or store counts as not owned.
bool inappurchase::owned(int bird) {
    playerSetting* l = list();
    PreferenceStore* prefs = PreferenceStore::current();
    if (!l || !prefs || bird < 0 || bird >= static_cast<int>(l->Player.size()) || !l->Player[bird])
        return false;
    return prefs->getInt(l->Player[bird]->name(), 0) == 1;
}

// A bird without an entry in prices costs 0.
int inappurchase::price(int bird) {
    playerSetting* l = list();
    if (!l || bird < 0 || bird >= static_cast<int>(l->prices.size())) return 0;
    return l->prices[static_cast<std::size_t>(bird)];
}

// Paired with onDisable(), so a disabled or reloaded shop is not paid through an old subscription.
void inappurchase::onEnable() {
    AdsSequence::onRewardedVideoAdCompletedEvent.subscribe(
        EventHandler::of(this, &inappurchase::onRewardedVideoCompleted));
}

void inappurchase::onDisable() {
    AdsSequence::onRewardedVideoAdCompletedEvent.unsubscribe(
        EventHandler::of(this, &inappurchase::onRewardedVideoCompleted));
}

void inappurchase::start() {
    // Makes the next update() run opening().
    temp = false;
    show(playbtn, true);
    start_ = Ref<gameStartPoint>(Engine::current().findObjectOfType<gameStartPoint>());
    PreferenceStore* prefs = PreferenceStore::current();
    setText(nameInInApp, prefs ? prefs->getString(SavedState::playerName, "") : std::string());
    if (!prefs) return;

    // A finished game starts over: score, quest and bird purchases are cleared. The loop begins at
    // 1 because bird 0 is free and opening() marks it owned anyway. Clearing gameEnd keeps this
    // from repeating on the next visit.
    if (prefs->getInt(SavedState::gameEnd, 0) == 1) {
        prefs->setInt(SavedState::score, 0);
        for (const playerSetting& l : playerData)
            for (std::size_t b = 1; b < l.Player.size(); ++b)
                if (l.Player[b]) prefs->setInt(l.Player[b]->name(), 0);
        prefs->setInt(SavedState::currentQuest, 0);
        prefs->setInt(SavedState::gameEnd, 0);
    }
    // The start flag makes this a one-time grant; later visits leave the attack stock alone.
    if (prefs->getInt(SavedState::start, 0) != 1) {
        prefs->setInt(SavedState::start, 1);
        prefs->setInt(SavedState::attack, 2);
    }
}

void inappurchase::opening() {
    show(buyy, false);
    p = 0;
    scorecount = balance();
    setText(scoretxt, std::to_string(scorecount));
    count = 0;
    textureNo = 0;
    if (playerSetting* l = list(); l && !l->Player.empty() && l->Player[0]) {
        // Hides the whole list first, so just bird 0 is visible whatever the scene had active.
        for (const Ref<GameObject>& b : l->Player)
            show(b, false);
        show(l->Player[0], true);
        if (PreferenceStore* prefs = PreferenceStore::current()) prefs->setInt(l->Player[0]->name(), 1);
    } else {
        Log::warning("inappurchase: the shop has no birds");
    }
    setText(Playerprice, std::to_string(price(0)));
    temp = true;
}

void inappurchase::update() {
    if (!temp) opening();
    // Read again each frame, so coins paid elsewhere show up and openbuyy() compares against a
    // recent balance.
    scorecount = balance();
    setText(scoretxt, std::to_string(scorecount));
    if (PreferenceStore* prefs = PreferenceStore::current()) prefs->setInt(SavedState::setTexture, textureNo);
}

void inappurchase::ChooseTexture(int x) {
    playerSetting* l = list();
    if (!l || x < 0 || x >= static_cast<int>(l->Player.size())) {
        Log::warning("inappurchase: no bird " + std::to_string(x));
        return;
    }
    // The old bird is hidden before the new one is shown; the other way round, choosing the
    // current bird again would hide it.
    if (textureNo >= 0 && textureNo < static_cast<int>(l->Player.size())) show(l->Player[textureNo], false);
    textureNo = x;
    show(l->Player[x], true);
    setText(Playerprice, std::to_string(price(x)));
    bool mine = owned(x);
    show(buyy, !mine);
    show(playbtn, mine);
}

void inappurchase::openBuyPnl() {
    show(BuyPnl, true);
}

void inappurchase::BuyLater() {
    show(BuyPnl, false);
    show(buyy, true);
}

void inappurchase::openbuyy() {
    // An exact match is enough: 200 coins buy a bird priced 200. With less, the video panel
    // replaces the purchase dialog.
    if (scorecount >= price(textureNo)) {
        buy();
        return;
    }
    show(watchVideoPanel, true);
    show(BuyPnl, false);
}

// Expects the balance to cover the price, as openbuyy() checks. Ownership is saved under the
// bird's name and the reduced balance is written back: 300 coins less a price of 200 leaves 100.
void inappurchase::buy() {
    show(playbtn, true);
    show(buyy, false);
    show(BuyPnl, false);
    playerSetting* l = list();
    if (l && textureNo >= 0 && textureNo < static_cast<int>(l->Player.size()) && l->Player[textureNo])
        if (PreferenceStore* prefs = PreferenceStore::current())
            prefs->setInt(l->Player[textureNo]->name(), 1);
    scorecount -= price(textureNo);
    if (CurrencyStore* c = CurrencyStore::current()) c->set(CurrencyStore::coins, scorecount);
}

void inappurchase::close() {
    show(buyy, true);
    show(playbtn, false);
}

void inappurchase::getCoins() {
    show(watchVideoPanel, true);
}

void inappurchase::watchVideo() {
    if (AdsSequence::instance) AdsSequence::instance->ShowRewardedAds(3);
}

void inappurchase::NowatchVideo() {
    // Declining returns to the state of a bird not yet bought: buy offered, play hidden.
    show(watchVideoPanel, false);
    show(buyy, true);
    show(playbtn, false);
}

void inappurchase::ifVideoNotWatched() {
    show(buyy, true);
    show(playbtn, false);
}

void inappurchase::play() {
    Engine::current().scenes().loadScene("Loading");
}

void inappurchase::GotoHome() {
    Engine::current().scenes().loadScene("MainMenu");
}

void inappurchase::onRewardedVideoCompleted() {
    show(buyy, true);
    show(playbtn, false);
    show(watchVideoPanel, false);
    // Raises the local copy too, so a purchase before the next update() already counts the reward.
    // The store gets the amount through add(), not the copy.
    scorecount += videoCoins;
    if (CurrencyStore* c = CurrencyStore::current()) c->add(CurrencyStore::coins, videoCoins);
}

TALON_REGISTER(inappurchase) {
    TALON_FIELD(buyy);
    TALON_FIELD(BuyPnl);
    TALON_FIELD(playbtn);
    TALON_FIELD(InAppCamera);
    TALON_STATIC(count);
    TALON_FIELD(scoretxt);
    TALON_FIELD(Playerprice);
    TALON_FIELD(nameInInApp);
    TALON_FIELD(textureNo);
    TALON_FIELD(watchVideoPanel);
    TALON_FIELD(setTexture);
    // Registered by hand because the member is start_ while its registered name is "start", which
    // in the class is the method.
    r.field("start", &Self::start_);
    TALON_FIELD(p);
    TALON_FIELD(scorecount);
    TALON_FIELD(playerData);
    TALON_FIELD(camPos);
    TALON_FIELD(temp);
    TALON_STATIC(set);
    TALON_METHOD(ChooseTexture);
    TALON_METHOD(openBuyPnl);
    TALON_METHOD(BuyLater);
    TALON_METHOD(openbuyy);
    TALON_METHOD(buy);
    TALON_METHOD(close);
    TALON_METHOD(getCoins);
    TALON_METHOD(watchVideo);
    TALON_METHOD(NowatchVideo);
    TALON_METHOD(ifVideoNotWatched);
    TALON_METHOD(play);
    TALON_METHOD(GotoHome);
}

} // namespace talon
