// The reward calendar: a daily reward over a run of days (claim once a calendar day;
// a missed day starts the run over) and a timed gift (claim once every few hours).
// The claims are kept in the preference store. Time is seconds since 1970 from the
// system clock; a clock set back before the last claim grants nothing until that
// claim's time has passed again. What a reward pays is the claiming game's business.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Reflection.h"

namespace talon {

class PreferenceStore;

// One reward: what it is ("Coins", "Attack") and how many.
struct Reward {
    static constexpr const char* recordName = "Reward";
    std::string unit;
    int amount = 0;
    static void reflect(RecordFields<Reward>& f) {
        f.field("unit", &Reward::unit).field("amount", &Reward::amount);
    }
};

class RewardClock {
  public:
    // Seconds since 1970 (UTC).
    static std::int64_t now();
    // Replaces the system clock (tests, the driver); an empty function restores it.
    static void setSource(std::function<std::int64_t()> source);
    // The local calendar day of a time, counted from 1970-01-01 (UTC offset in seconds).
    static std::int64_t dayNumber(std::int64_t seconds, std::int64_t utcOffset);
    // The system's UTC offset at that time, or the pinned one.
    static std::int64_t localUtcOffset(std::int64_t seconds);
    // Pins the UTC offset (a replay keeps the recording machine's); nullopt: the system's.
    static void pinUtcOffset(std::optional<std::int64_t> offset);
};

class DailyCalendar {
  public:
    enum class Status { Ready, ClaimedToday, ClockBehind };

    // Keys are the prefix followed by "Day", "Time" and "Streak".
    DailyCalendar(PreferenceStore& prefs, int days = 7, std::string keyPrefix = "DailyReward");
    // Local days by default; tests pin the offset.
    void setUtcOffset(std::int64_t seconds) { utcOffset_ = seconds; }

    Status status(std::int64_t now) const;
    // The day of the run (0-based) that a claim now pays, or that was claimed today.
    int day(std::int64_t now) const;
    // Claims today's reward: its day of the run, or nothing when there is none to claim.
    std::optional<int> claim(std::int64_t now);
    // Seconds until the next calendar day starts.
    std::int64_t secondsToNextDay(std::int64_t now) const;
    int days() const { return days_; }

  private:
    struct Saved {
        bool any = false;
        std::int64_t day = 0, time = 0;
        int streak = 0;
    };
    Saved saved() const;
    std::int64_t today(std::int64_t now) const;
    PreferenceStore& prefs_;
    int days_;
    std::string prefix_;
    std::optional<std::int64_t> utcOffset_;
};

class TimedGift {
  public:
    // Key: the prefix followed by "Time".
    TimedGift(PreferenceStore& prefs, std::int64_t intervalSeconds, std::string keyPrefix = "TimedGift");

    // Seconds until the gift can be claimed; 0 when it can be now.
    std::int64_t secondsLeft(std::int64_t now) const;
    bool ready(std::int64_t now) const { return secondsLeft(now) == 0; }
    bool claim(std::int64_t now);

  private:
    PreferenceStore& prefs_;
    std::int64_t interval_;
    std::string key_;
};

} // namespace talon
