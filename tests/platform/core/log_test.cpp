#include "platform/core/Log.h"

#include <gtest/gtest.h>

using namespace talon;

TEST(Log, CaptureKeepsLinesAndBuildsParts) {
    Log::capture().clear();
    Log::info(logLine("Nest Set", 3));
    Log::warning("Internet Not Available...");
    EXPECT_TRUE(Log::capture().contains("Nest Set3"));
    EXPECT_EQ(Log::capture().count("Internet"), 1u);
}

// A game that runs for hours logs without end: the capture keeps the latest lines only,
// and its line numbers go on counting, so a reader asking for lines since K still gets
// each new line once.
TEST(Log, CaptureKeepsTheLatestLinesOfALongRunWithTheirNumbers) {
    CaptureSink sink(100);
    for (int i = 0; i < 1000; ++i)
        sink.write(LogLevel::Info, "line " + std::to_string(i));
    EXPECT_EQ(sink.size(), 100u);
    EXPECT_EQ(sink.written(), 1000u);
    EXPECT_EQ(sink.lines().front(), "line 900");

    std::size_t next = 0;
    EXPECT_EQ(sink.linesSince(950, next).front(), "line 950");
    EXPECT_EQ(next, 1000u);
    EXPECT_EQ(sink.linesSince(0, next).size(), 100u) << "lines gone are skipped";
    sink.write(LogLevel::Info, "line 1000");
    auto fresh = sink.linesSince(next, next);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0], "line 1000");
    EXPECT_TRUE(sink.linesSince(5000, next).empty());
}
