/*
 * Pins down the bounds of the integer and float draws and shows that seeding alone fixes the
 * integer sequence.
 */
#include <gtest/gtest.h>

#include "platform/Random.h"

namespace lanehop {
namespace {

TEST(RandomTest, IntRangeExcludesUpperFloatRangeIncludesBoth) {
    Random::InitState(7);
    bool sawMin = false, sawMaxMinus1 = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        // Range tests alone would pass a generator stuck on 1, so both end values must turn up.
        sawMin |= v == 0;
        sawMaxMinus1 |= v == 2;
        float f = Random::Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawMin && sawMaxMinus1);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed range yields its first argument.
    EXPECT_EQ(Random::Range(5, 2), 5);
    EXPECT_EQ(Random::Range(INT32_MIN, INT32_MIN + 1), INT32_MIN);
}

TEST(RandomTest, SameSeedSameSequence) {
    Random::InitState(42);
    std::vector<int> a;
    for (int i = 0; i < 50; ++i) a.push_back(Random::Range(0, 1000));
    // Seeding again rewinds the shared state, so the draws repeat from the first.
    Random::InitState(42);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 1000), a[size_t(i)]);
}

}  // namespace
}  // namespace lanehop
