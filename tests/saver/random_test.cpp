/*
 * Checks the generator's shared state, which SeedRandom sets and each RandomDraw advances, against
 * known draws and the 15-bit range.
 */
#include "settings/random.h"

#include <gtest/gtest.h>

// Expected draws worked out by hand from state <- state * 214013 + 2531011, result = bits 16-30.
TEST(Random, FirstDrawsFollowTheFormula) {
    struct Case {
        uint32_t seed;
        int32_t draws[3];
    };
    // Seed 1 gives 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41.
    const Case cases[] = {
        {0, {38, 7719, 21238}},
        {1, {41, 18467, 6334}},
        {0xFFFF, {17440, 23604, 14611}},
    };
    for (const auto& c : cases) {
        SeedRandom(c.seed);
        for (int32_t expected : c.draws) EXPECT_EQ(RandomDraw(), expected) << "seed " << c.seed;
        // Stays 3 for every seed, so SeedRandom must also restart the count.
        EXPECT_EQ(Random.draws, 3u);
    }
}

TEST(Random, DrawsStayWithin15Bits) {
    SeedRandom(12345);
    for (int i = 0; i < 100000; ++i) {
        int32_t r = RandomDraw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}
