/*
 * Runs the daily reward calendar and the timed gift, and shows their state. awake() builds both
 * trackers on the preference store; without a store they stay null, and refreshing or claiming
 * does nothing. refresh() works out the whole display from the current clock time, every frame and
 * again after a claim. A claim asks the tracker first and pays only when it agrees, so the
 * buttons' enabled state is just a display.
 */
#include "game/frontend/DailyRewards.h"

#include <algorithm>
#include <cstdio>

#include "game/quests/SavedState.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talon {

namespace {

// Adds to the stored count, starting from 0 when none is saved. Without a store the amount is
// dropped.
void addAttacks(int amount) {
    if (PreferenceStore* p = PreferenceStore::current())
        p->setInt(SavedState::attack, p->getInt(SavedState::attack, 0) + amount);
}
void addCoins(int amount) {
    if (CurrencyStore* c = CurrencyStore::current()) c->add(CurrencyStore::coins, amount);
}

// Hours are not wrapped into days: 3725 gives 1:02:05 and 90000 gives 25:00:00.
std::string clockText(std::int64_t seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

std::string rewardText(const Reward& r) {
    return std::to_string(r.amount) + " " + r.unit;
}

} // namespace

// The unit's text picks the currency: anything containing "Coin", with that capital, pays coins,
// and every other unit pays attacks. Renaming a unit can therefore change what is paid.
void DailyRewards::payDaily(const Reward& reward) {
    if (reward.unit.find("Coin") != std::string::npos)
        addCoins(reward.amount);
    else
        addAttacks(reward.amount);
}

// Here the position in timedRewards decides, not the unit: entry 0 pays coins and entry 1 attacks,
// so the order of that list matters.
void DailyRewards::payTimed(int index, const Reward& reward) {
    if (index == 0)
        addCoins(reward.amount);
    else if (index == 1)
        addAttacks(reward.amount);
}

void DailyRewards::awake() {
    PreferenceStore* prefs = PreferenceStore::current();
    if (!prefs) return;
    // The calendar gets a length of at least 1 even when no rewards are set; the claim and display
    // code check for the empty list themselves.
    calendar_ = std::make_unique<DailyCalendar>(*prefs, std::max<int>(static_cast<int>(rewards.size()), 1));
    gift_ = std::make_unique<TimedGift>(*prefs, static_cast<std::int64_t>(giftHours * 3600.0f));
    // Tile labels are written once, here; refresh() changes only their colours. Tiles without a
    // matching reward keep their own text.
    for (std::size_t k = 0; k < dayTiles.size(); ++k)
        if (dayTiles[k] && k < rewards.size())
            if (auto* t = dayTiles[k]->gameObject().getComponentInChildren<ui::Text>(true))
                t->text = "Day " + std::to_string(k + 1) + "\n" + rewardText(rewards[k]);
    refresh();
}

void DailyRewards::update() {
    refresh();
}

void DailyRewards::refresh() {
    // This check covers gift_ too, since awake() creates both or neither.
    if (!calendar_) return;
    std::int64_t now = RewardClock::now();
    DailyCalendar::Status status = calendar_->status(now);
    // An empty reward list never counts as ready, which also guards the rewards[day] lookup below.
    bool ready = status == DailyCalendar::Status::Ready && !rewards.empty();
    int day = calendar_->day(now);
    for (std::size_t k = 0; k < dayTiles.size(); ++k) {
        if (!dayTiles[k]) continue;
        int d = static_cast<int>(k);
        // While a reward is ready, day is the one still to collect; otherwise it counts as
        // collected. With day at 2, tiles 0 and 1 show as claimed when ready, and tiles 0 to 2
        // when not.
        bool claimed = ready ? d < day : d <= day;
        bool next = ready && d == day;
        dayTiles[k]->color = claimed ? claimedColor : next ? todayColor : laterColor;
    }
    if (claimBtn) claimBtn->interactable = ready;
    if (statusTxt) {
        if (ready)
            statusTxt->text =
                "Day " + std::to_string(day + 1) + ": " + rewardText(rewards[day]) + " to collect";
        else if (status == DailyCalendar::Status::ClockBehind)
            statusTxt->text = "The clock is behind your last claim. Come back later.";
        else
            statusTxt->text = "Next reward in " + clockText(calendar_->secondsToNextDay(now));
    }
    std::int64_t left = gift_->secondsLeft(now);
    bool giftReady = left == 0 && !timedRewards.empty();
    if (giftBtn) giftBtn->interactable = giftReady;
    if (giftTxt) giftTxt->text = giftReady ? "Gift ready!" : "Gift in " + clockText(left);
    if (notice) notice->setActive(ready || giftReady);
}

void DailyRewards::OpenCalendar() {
    if (CalendarPnl) CalendarPnl->setActive(true);
    refresh();
}

void DailyRewards::CloseCalendar() {
    if (CalendarPnl) CalendarPnl->setActive(false);
}

void DailyRewards::ClaimDaily() {
    if (!calendar_ || rewards.empty()) return;
    std::optional<int> day = calendar_->claim(RewardClock::now());
    // No value means the calendar refused the claim. The range check protects the lookup below.
    if (!day || *day >= static_cast<int>(rewards.size())) return;
    const Reward& r = rewards[static_cast<std::size_t>(*day)];
    payDaily(r);
    Log::info("Daily reward claimed: day " + std::to_string(*day + 1) + ", " + rewardText(r));
    refresh();
}

void DailyRewards::ClaimGift() {
    // The order of the tests matters: claiming comes last, so an empty list does not use up the
    // gift with nothing to pay.
    if (!gift_ || timedRewards.empty() || !gift_->claim(RewardClock::now())) return;
    // The index goes straight into the list, so range() must exclude its upper bound.
    int index = Random::range(0, static_cast<int>(timedRewards.size()));
    const Reward& r = timedRewards[static_cast<std::size_t>(index)];
    payTimed(index, r);
    Log::info("Timed gift claimed: " + rewardText(r));
    refresh();
}

TALON_REGISTER(DailyRewards) {
    TALON_FIELD(rewards);
    TALON_FIELD(timedRewards);
    TALON_FIELD(giftHours);
    TALON_FIELD(CalendarPnl);
    TALON_FIELD(dayTiles);
    TALON_FIELD(claimBtn);
    TALON_FIELD(statusTxt);
    TALON_FIELD(giftBtn);
    TALON_FIELD(giftTxt);
    TALON_FIELD(notice);
    TALON_FIELD(claimedColor);
    TALON_FIELD(todayColor);
    TALON_FIELD(laterColor);
    TALON_METHOD(OpenCalendar);
    TALON_METHOD(CloseCalendar);
    TALON_METHOD(ClaimDaily);
    TALON_METHOD(ClaimGift);
}

} // namespace talon
