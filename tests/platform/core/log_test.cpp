#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// The capture keeps its lines' text back to back: lines of every length, empty ones and
// long ones among them, come back whole while the oldest go, and after a clear.
TEST(Log, CaptureGivesBackEachLineWholeAsTheOldestGo) {
    CaptureSink sink(3);
    const std::vector<std::string> written = {"a",
                                              "",
                                              std::string(700, 'x') + "end",
                                              "line with spaces",
                                              "",
                                              "\xc3\xa9t\xc3\xa9",
                                              std::string(5000, 'y')};
    for (std::size_t i = 0; i < written.size(); ++i) {
        sink.write(LogLevel::Info, written[i]);
        const std::size_t kept = std::min<std::size_t>(i + 1, 3);
        std::vector<std::string> expected(written.begin() + static_cast<std::ptrdiff_t>(i + 1 - kept),
                                          written.begin() + static_cast<std::ptrdiff_t>(i + 1));
        EXPECT_EQ(sink.lines(), expected) << "after line " << i;
        std::size_t next = 0;
        EXPECT_EQ(sink.linesSince(i, next), std::vector<std::string>{written[i]}) << "line " << i;
        EXPECT_EQ(next, i + 1);
    }
    EXPECT_EQ(sink.count("y"), 1u);
    EXPECT_FALSE(sink.contains("end"));
    sink.clear();
    EXPECT_TRUE(sink.lines().empty());
    sink.write(LogLevel::Info, "after");
    std::size_t next = 0;
    EXPECT_EQ(sink.linesSince(written.size(), next), std::vector<std::string>{"after"});
}
