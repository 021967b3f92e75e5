/*
 * Decides when rewards can be claimed by comparing a given time with the last claim in the
 * preference store. DailyCalendar turns times into local day numbers through RewardClock and
 * derives its status and day of the run from the saved claim; TimedGift only measures the seconds
 * since its claim. Nothing is cached, so each query reads the store again, and the caller passes
 * the time in, usually one value for a whole decision.
 */
#include "platform/packages/RewardCalendar.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "platform/store/PreferenceStore.h"

namespace talon {

namespace {

std::function<std::int64_t()>& clockSource() {
    static std::function<std::int64_t()> source;
    return source;
}

std::optional<std::int64_t>& pinnedOffset() {
    static std::optional<std::int64_t> offset;
    return offset;
}

// int64 values are kept as decimal texts: the store's integers are 32 bits wide.
std::optional<std::int64_t> readInt64(const PreferenceStore& prefs, const std::string& key) {
    if (!prefs.hasKey(key)) return std::nullopt;
    std::string s = prefs.getString(key);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number; "12x" counts as no value, just like a missing key.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Division rounding down, where C++ rounds towards zero: one second before 1970 is -1 / 86400 = 0
// in C++, but belongs to day -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

std::int64_t RewardClock::now() {
    if (clockSource()) return clockSource()();
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void RewardClock::setSource(std::function<std::int64_t()> source) {
    clockSource() = std::move(source);
}

std::int64_t RewardClock::dayNumber(std::int64_t seconds, std::int64_t utcOffset) {
    return floorDiv(seconds + utcOffset, 86400);
}

void RewardClock::pinUtcOffset(std::optional<std::int64_t> offset) {
    pinnedOffset() = offset;
}

std::int64_t RewardClock::localUtcOffset(std::int64_t seconds) {
    if (pinnedOffset()) return *pinnedOffset();
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

// At least one day, so that the remainder in day() and the clamp in saved() have a valid range.
DailyCalendar::DailyCalendar(PreferenceStore& prefs, int days, std::string keyPrefix)
    : prefs_(prefs), days_(std::max(days, 1)), prefix_(std::move(keyPrefix)) {}

std::int64_t DailyCalendar::today(std::int64_t now) const {
    return RewardClock::dayNumber(now, utcOffset_ ? *utcOffset_ : RewardClock::localUtcOffset(now));
}

DailyCalendar::Saved DailyCalendar::saved() const {
    Saved s;
    auto day = readInt64(prefs_, prefix_ + "Day");
    auto time = readInt64(prefs_, prefix_ + "Time");
    if (!day || !time) return s;
    s.any = true;
    s.day = *day;
    s.time = *time;
    // Clamped because the stored streak may come from a longer run than this one.
    s.streak = std::clamp(prefs_.getInt(prefix_ + "Streak", 0), 0, days_ - 1);
    return s;
}

DailyCalendar::Status DailyCalendar::status(std::int64_t now) const {
    Saved s = saved();
    if (!s.any) return Status::Ready;
    // Tested before the days are compared, so a clock set back reports ClockBehind even on an
    // earlier day.
    if (now < s.time) return Status::ClockBehind;
    return today(now) > s.day ? Status::Ready : Status::ClaimedToday;
}

int DailyCalendar::day(std::int64_t now) const {
    Saved s = saved();
    if (!s.any) return 0;
    Status st = status(now);
    if (st != Status::Ready) return s.streak;
    // The next day of the run after yesterday's claim; after a gap the run starts over.
    return today(now) == s.day + 1 ? (s.streak + 1) % days_ : 0;
}

std::optional<int> DailyCalendar::claim(std::int64_t now) {
    if (status(now) != Status::Ready) return std::nullopt;
    // Worked out before the writes below, which replace the claim that day() reads.
    int d = day(now);
    prefs_.setString(prefix_ + "Day", std::to_string(today(now)));
    prefs_.setString(prefix_ + "Time", std::to_string(now));
    prefs_.setInt(prefix_ + "Streak", d);
    return d;
}

std::int64_t DailyCalendar::secondsToNextDay(std::int64_t now) const {
    std::int64_t offset = utcOffset_ ? *utcOffset_ : RewardClock::localUtcOffset(now);
    // Local midnight turned back into UTC: with offset 3600 and now 82000, today is 0 and 86400 -
    // 3600 - 82000 leaves 800 seconds.
    return (today(now) + 1) * 86400 - offset - now;
}

TimedGift::TimedGift(PreferenceStore& prefs, std::int64_t intervalSeconds, std::string keyPrefix)
    : prefs_(prefs), interval_(std::max<std::int64_t>(intervalSeconds, 0)),
      key_(std::move(keyPrefix) + "Time") {}

std::int64_t TimedGift::secondsLeft(std::int64_t now) const {
    auto last = readInt64(prefs_, key_);
    if (!last) return 0;
    // A clock set back before the claim waits for the claim's time and the interval after it.
    return std::max<std::int64_t>(*last + interval_ - now, 0);
}

bool TimedGift::claim(std::int64_t now) {
    if (!ready(now)) return false;
    // The next interval counts from this claim, not from when the gift became ready.
    prefs_.setString(key_, std::to_string(now));
    return true;
}

} // namespace talon
