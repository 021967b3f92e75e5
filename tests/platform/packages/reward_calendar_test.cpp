// The reward calendar's days: one claim per calendar day, the run of seven days, the
// reset after a missed day, the timed gift, and clocks set backwards.
#include "platform/packages/RewardCalendar.h"

#include <gtest/gtest.h>

#include "platform/store/PreferenceStore.h"
#include "tests/support/TempDir.h"

namespace talon::test {
namespace {

constexpr std::int64_t day = 86400, hour = 3600;
// 2026-12-24 00:00 UTC.
constexpr std::int64_t christmasEve = 1798070400;

struct CalendarTest : ::testing::Test {
    TempDir dir;
    PreferenceStore prefs{dir / "prefs.db"};
    DailyCalendar calendar{prefs};
    void SetUp() override { calendar.setUtcOffset(0); }
};

TEST_F(CalendarTest, OneClaimPerDayThroughTheRunAndRoundAgain) {
    std::int64_t t = christmasEve + 10 * hour;
    for (int d = 0; d < 9; ++d) {
        SCOPED_TRACE(d);
        std::int64_t now = t + d * day;
        EXPECT_EQ(calendar.status(now), DailyCalendar::Status::Ready);
        EXPECT_EQ(calendar.claim(now), d % 7);
        EXPECT_EQ(calendar.status(now + hour), DailyCalendar::Status::ClaimedToday);
        EXPECT_EQ(calendar.claim(now + hour), std::nullopt);
        EXPECT_EQ(calendar.day(now + hour), d % 7);
    }
}

// A new day starts at midnight, not 24 hours after the claim.
TEST_F(CalendarTest, TheDayRollsOverAtMidnight) {
    std::int64_t lateEvening = christmasEve + 23 * hour + 50 * 60;
    ASSERT_EQ(calendar.claim(lateEvening), 0);
    EXPECT_EQ(calendar.secondsToNextDay(lateEvening), 10 * 60);
    EXPECT_EQ(calendar.claim(christmasEve + day - 1), std::nullopt);
    EXPECT_EQ(calendar.claim(christmasEve + day), 1);
    // The local day counts: at UTC+2 the same instant is already the next day.
    TempDir other;
    PreferenceStore p(other / "prefs.db");
    DailyCalendar east(p);
    east.setUtcOffset(2 * hour);
    ASSERT_EQ(east.claim(christmasEve + 21 * hour), 0);
    EXPECT_EQ(east.claim(christmasEve + 22 * hour), 1);
}

TEST_F(CalendarTest, AMissedDayStartsTheRunOver) {
    std::int64_t t = christmasEve + 9 * hour;
    for (int d = 0; d < 4; ++d)
        ASSERT_EQ(calendar.claim(t + d * day), d);
    EXPECT_EQ(calendar.day(t + 5 * day), 0); // day 4 skipped
    EXPECT_EQ(calendar.claim(t + 5 * day), 0);
    EXPECT_EQ(calendar.claim(t + 6 * day), 1);
}

TEST_F(CalendarTest, AClockSetBackGrantsNothingUntilTheClaimTimeHasPassedAgain) {
    std::int64_t claimed = christmasEve + 12 * hour;
    ASSERT_EQ(calendar.claim(claimed), 0);
    for (std::int64_t back : {3 * day, day, hour}) {
        SCOPED_TRACE(back);
        EXPECT_EQ(calendar.status(claimed - back), DailyCalendar::Status::ClockBehind);
        EXPECT_EQ(calendar.claim(claimed - back), std::nullopt);
    }
    EXPECT_EQ(calendar.status(claimed + hour), DailyCalendar::Status::ClaimedToday);
    EXPECT_EQ(calendar.claim(claimed + day), 1); // the run goes on from the saved claim
}

TEST_F(CalendarTest, TheClaimsSurviveARestart) {
    ASSERT_EQ(calendar.claim(christmasEve), 0);
    prefs.flush();
    PreferenceStore again(dir / "prefs.db");
    DailyCalendar later(again);
    later.setUtcOffset(0);
    EXPECT_EQ(later.claim(christmasEve + hour), std::nullopt);
    EXPECT_EQ(later.claim(christmasEve + day), 1);
}

TEST(TimedGift, ReadyEveryIntervalAndNeverEarlierOnAClockSetBack) {
    TempDir dir;
    PreferenceStore prefs(dir / "prefs.db");
    TimedGift gift(prefs, 4 * hour);
    std::int64_t t = christmasEve + 8 * hour;
    EXPECT_TRUE(gift.ready(t)); // a fresh install has one waiting
    ASSERT_TRUE(gift.claim(t));
    EXPECT_FALSE(gift.claim(t + 1));
    EXPECT_EQ(gift.secondsLeft(t + hour), 3 * hour);
    EXPECT_FALSE(gift.claim(t + 4 * hour - 1));
    ASSERT_TRUE(gift.claim(t + 4 * hour));
    std::int64_t last = t + 4 * hour;
    EXPECT_EQ(gift.secondsLeft(last - 2 * day), 2 * day + 4 * hour);
    EXPECT_FALSE(gift.claim(last - 2 * day));
    EXPECT_TRUE(gift.claim(last + 4 * hour));
}

} // namespace
} // namespace talon::test
