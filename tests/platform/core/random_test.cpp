/*
 * Checks that reseeding the shared generator repeats its stream and that its ranges keep to their
 * bounds.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/core/Random.h"

using namespace talon;

TEST(Random, SameSeedSameStreamAndHalfOpenRanges) {
    Random::seed(42);
    std::vector<std::uint64_t> a;
    for (int i = 0; i < 16; ++i)
        a.push_back(Random::next());
    Random::seed(42);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Random::next(), a[i]);

    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
        int v = Random::range(50, 100);
        ASSERT_GE(v, 50);
        ASSERT_LT(v, 100) << "the upper bound is excluded";
        seen.insert(v);
        float f = Random::value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        float g = Random::range(-2.0f, 3.0f);
        ASSERT_GE(g, -2.0f);
        // Unlike the whole-number range, the float range may return its upper bound.
        ASSERT_LE(g, 3.0f);
    }
    // 5000 draws over 50 values give each about 100 chances.
    EXPECT_EQ(seen.size(), 50u) << "every whole number of the range comes up";
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(Random::range(7, 7), 7);
    EXPECT_EQ(Random::range(7, 3), 7);
}
