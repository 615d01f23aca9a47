/*
 * Checks the fixed sine table and the functions that build or alter the animator's wave.
 * MakeTriangleWave, CopySineWave and MakeStepWave fill one shared table, and AddSpikes and
 * SmoothWave then work on that same table. Random.draws shows which of them use the random
 * generator and how often.
 */
#include "bare_animator.h"

#include <cmath>

using WaveTable = BareAnimator;

TEST(SineTable, HoldsTheRoundedSineOfEveryEntry) {
    const double piFloat = static_cast<double>(static_cast<float>(3.14159265358979323846));
    ASSERT_EQ(piFloat, 3.1415927410125732);
    for (int i = 0; i < WaveLength; ++i) {
        // Entry i holds the sine of step i + 1, so entry 0 is already 50 and the zero crossing
        // falls on entry 1023.
        const long expected = std::lround(16382.0 * std::sin(static_cast<double>(i + 1) * piFloat / 1024.0));
        ASSERT_EQ(SineTable[i], expected) << "entry " << i;
    }
}

TEST(SineTable, AnchorsAndNearBoundaryEntries) {
    // The float value of pi, slightly above pi, decides some entries: entry 79 is about 3980.501
    // and rounds to 3981, while its mirror 1967 is about -3980.499 and rounds to -3980.
    const struct {
        int index;
        int16_t value;
    } cases[] = {{0, 50},      {511, 16382},  {1023, 0},      {1535, -16382}, {2047, 0},
                 {509, 16382}, {513, 16382},  {1533, -16382}, {1537, -16382}, {79, 3981},
                 {943, 3981},  {1089, -3294}, {1103, -3981},  {1876, -8206},  {1967, -3980}};
    for (const auto& c : cases) EXPECT_EQ(SineTable[c.index], c.value) << "entry " << c.index;
}

TEST_F(WaveTable, TriangleRisesTurnsAndFalls) {
    MakeTriangleWave();
    // The wave climbs 31 a sample and turns where it would pass 16383: 528 * 31 = 16368, the next
    // sample is cut to 16383, then it falls by 31. The lower turn is cut to -16383 in the same
    // way.
    const struct {
        int index;
        int16_t value;
    } cases[] = {{0, 0},       {1, 31},        {528, 16368},   {529, 16383},
                 {530, 16352}, {1585, -16353}, {1586, -16383}, {2047, -2092}};
    for (const auto& c : cases) EXPECT_EQ(wave[c.index], c.value) << "sample " << c.index;
    EXPECT_EQ(Random.draws, 0u);
}

TEST_F(WaveTable, CopySineWaveCopiesTheTable) {
    CopySineWave();
    for (int i = 0; i < WaveLength; ++i) ASSERT_EQ(wave[i], SineTable[i]);
}

TEST_F(WaveTable, StepWaveJoinsItsEndsAndStaysBounded) {
    for (uint32_t seed : {0u, 1u, 77u, 0xFFFFu}) {
        SeedRandom(seed);
        MakeStepWave();
        EXPECT_EQ(Random.draws, 70u);
        EXPECT_EQ(wave[0], wave[WaveLength - 1]) << "seed " << seed;
        for (int16_t sample : wave) {
            ASSERT_GE(sample, -16382);
            ASSERT_LE(sample, 16382);
        }
    }
}

TEST_F(WaveTable, SpikesNeedTheCoarseFlag) {
    CopySineWave();
    animator.coarse = 0;
    AddSpikes(&animator);
    EXPECT_EQ(Random.draws, 0u);
    for (int i = 0; i < WaveLength; ++i) ASSERT_EQ(wave[i], SineTable[i]);
}

TEST_F(WaveTable, SpikesDrawTheirCountPositionsAndLevels) {
    SeedRandom(3);
    // Replay the generator to know how many spikes the seed asks for.
    const int32_t spikes = RandomDraw() % 85 + 32;
    SeedRandom(3);
    animator.coarse = 1;
    AddSpikes(&animator);
    // The spike count lies between 32 and 116. Two draws are made once, the count being the first,
    // and two more for each spike.
    EXPECT_EQ(Random.draws, 2u + 2u * static_cast<uint64_t>(spikes));
    int nonZero = 0;
    for (int16_t sample : wave) {
        ASSERT_GE(sample, 0); // spikes are never negative
        nonZero += sample != 0;
    }
    EXPECT_GT(nonZero, 0);
    EXPECT_EQ(wave[0], 0); // smoothing never touches the ends
    EXPECT_EQ(wave[WaveLength - 1], 0);
}

TEST_F(WaveTable, SmoothingKeepsAFlatTable) {
    wave.fill(-777);
    SmoothWave();
    for (int16_t sample : wave) ASSERT_EQ(sample, -777);
}

TEST_F(WaveTable, SmoothingRoundsTowardZeroAndWorksInPlace) {
    wave[100] = -1;
    SmoothWave();
    for (int16_t sample : wave) ASSERT_EQ(sample, 0); // -1 / 3 is 0

    wave.fill(0);
    wave[10] = 9;
    SmoothWave();
    // w[9] = 9/3 = 3; w[10] = (3 + 9 + 0)/3 = 4 (uses the value just written); w[11] = (4 + 0 + 0)/3 = 1.
    EXPECT_EQ(wave[9], 3);
    EXPECT_EQ(wave[10], 4);
    EXPECT_EQ(wave[11], 1);
    EXPECT_EQ(wave[12], 0);
}

TEST_F(WaveTable, SmoothingLeavesTheEnds) {
    wave.fill(0);
    wave[0] = 3000;
    wave[WaveLength - 1] = -3000;
    SmoothWave();
    EXPECT_EQ(wave[0], 3000);
    // An end is read as a neighbour but not written: (3000 + 0 + 0) / 3 = 1000.
    EXPECT_EQ(wave[1], 1000);
    EXPECT_EQ(wave[WaveLength - 1], -3000);
    EXPECT_EQ(wave[WaveLength - 2], -1000);
}
