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
