/*
 * Checks how the animator makes its colours, with fixed seeds and hand-made wave tables in place
 * of a display. SelectEffect turns an effect number into flags and shifts, NewPalette draws
 * frequencies, phases and modStep and fills the three channels, ComputeEntry makes one entry from
 * the wave, and ApplyFadeRamp darkens the channels in repeating runs. The number of random draws
 * is checked along with the values, since one draw more or less would change everything drawn
 * after it.
 */
#include "bare_animator.h"

#include <algorithm>

using PaletteSynthesis = BareAnimator;

// Effects 0 to 3 take one draw, even 2 and 3, whose coarse is fixed. Random also draws for the
// ramp and, when no ramp comes, for the fade: seed 5 stops at two draws with a ramp, seed 20 needs
// a third for its fade.
TEST_F(PaletteSynthesis, SelectEffectDrawsAndFlagsPerEffect) {
    // Seed 0: the Random effect's draws give no ramp and no fade; seed 5: a ramp; seed 20: a fade.
    const struct {
        int32_t effect;
        uint32_t seed;
        uint64_t draws;
        uint32_t ramp, fade;
        int coarse; // -1: random
    } cases[] = {
        {0, 0, 1, 1, 0, -1},   {1, 0, 1, 0, 1, -1}, {2, 0, 1, 0, 0, 0},   {3, 0, 1, 0, 0, 1},
        {4, 0, 3, 0, 0, -1},   {4, 5, 2, 1, 0, -1}, {4, 20, 3, 0, 1, -1}, {7, 5, 2, 1, 0, -1},
        {-9, 20, 3, 0, 1, -1}, // negative effects fall under Random
    };
    for (const auto& c : cases) {
        for (uint32_t shifted : {0u, 1u}) {
            SeedRandom(c.seed);
            SelectEffect(&animator, c.effect, shifted);
            const std::string where =
                "effect " + std::to_string(c.effect) + " shifted " + std::to_string(shifted);
            // The six extra draws are for the shifts. SeedRandom sets the count back to zero, so
            // each pass is counted alone.
            EXPECT_EQ(Random.draws, c.draws + (shifted ? 6u : 0u)) << where;
            EXPECT_EQ(animator.ramp, c.ramp) << where;
            EXPECT_EQ(animator.fade, c.fade) << where;
            if (c.coarse >= 0) {
                EXPECT_EQ(animator.coarse, static_cast<uint32_t>(c.coarse)) << where;
            }
            EXPECT_EQ(animator.shifted, shifted);
            EXPECT_EQ(AnimatorModule.CurrentEffect, c.effect) << where;
        }
    }
}

// -1 means no change and does not fall under Random as -9 does. Effect 3 is set up again, which
// costs its one draw a second time, hence two.
TEST_F(PaletteSynthesis, SelectEffectMinusOneKeepsTheCurrentEffect) {
    SelectEffect(&animator, 3, 0);
    SelectEffect(&animator, -1, 0);
    EXPECT_EQ(AnimatorModule.CurrentEffect, 3);
    EXPECT_EQ(animator.coarse, 1u);
    EXPECT_EQ(Random.draws, 2u);
}

TEST_F(PaletteSynthesis, ShiftsAreOneWithoutShiftedAndOneToThreeEitherWayWith) {
    SelectEffect(&animator, 2, 0);
    for (int32_t s : animator.shift) EXPECT_EQ(s, 1);
    bool seen[7] = {};
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SeedRandom(seed);
        SelectEffect(&animator, 2, 1);
        for (int32_t s : animator.shift) {
            ASSERT_TRUE(s != 0 && s >= -3 && s <= 3) << s;
            seen[s + 3] = true;
        }
    }
    for (int s : {-3, -2, -1, 1, 2, 3}) EXPECT_TRUE(seen[s + 3]) << s;
}

TEST_F(PaletteSynthesis, NewPaletteDrawCounts) {
    // keepWave: six channel draws and modStep, one more for the ramp; each wave adds its own.
    const struct {
        uint32_t keepWave, ramp, coarse;
        uint64_t minDraws, maxDraws;
    } cases[] = {
        {1, 0, 0, 7, 7},
        {1, 1, 0, 8, 8},
        {1, 0, 1, 7, 7},
        {0, 0, 0, 8, 78}, // the wave draw, plus 70 for the step wave
    };
    for (const auto& c : cases) {
        SeedRandom(42);
        animator.keepWave = c.keepWave;
        animator.ramp = c.ramp;
        animator.coarse = c.coarse;
        animator.density = 10;
        wave.fill(123);
        NewPalette(&animator);
        EXPECT_GE(Random.draws, c.minDraws);
        EXPECT_LE(Random.draws, c.maxDraws);
        if (c.keepWave) {
            EXPECT_TRUE(std::all_of(wave.begin(), wave.end(), [](int16_t s) { return s == 123; }));
        }
        EXPECT_EQ(animator.rotateByOne, c.ramp);
        for (int ch = 0; ch < 3; ++ch) {
            // The counter moves on by one per entry, so a filled channel leaves it one past the
            // last entry.
            EXPECT_EQ(animator.counter[ch], AnimatedEntryCount);
            EXPECT_GE(animator.frequency[ch], 2);
            EXPECT_LE(animator.frequency[ch], 11);
            EXPECT_GE(animator.phase[ch], 0);
            EXPECT_LT(animator.phase[ch], AnimatedEntryCount);
        }
        EXPECT_GE(animator.modStep, 5);
        EXPECT_LE(animator.modStep, 19);
    }
}

TEST_F(PaletteSynthesis, NewPaletteSetsTheNextChange) {
    SetVirtualTick(0xFFFFF000u);
    animator.keepWave = 1;
    animator.density = 1;
    animator.duration = 15000;
    NewPalette(&animator);
    // 0xFFFFF000 is 4096 below 2^32, so the change falls at tick 10904.
    EXPECT_EQ(animator.nextChange, 0xFFFFF000u + 15000u); // wraps past 2^32
}

TEST_F(PaletteSynthesis, NewPaletteReadsEveryEntryFromItsWaveIndex) {
    // Samples are stored shifted left by 6 because ComputeEntry shifts them right again. The odd
    // factor 7 gives 256 neighbouring indexes different values, so a slightly wrong index shows.
    // Index 300 gives 2100 % 256 = 52, stored as 3328.
    for (int i = 0; i < WaveLength; ++i) wave[i] = static_cast<int16_t>(((i * 7) % 256) << 6);
    animator.keepWave = 1;
    animator.density = 30;
    SeedRandom(9);
    NewPalette(&animator);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < AnimatedEntryCount; ++i) {
            const int index = (animator.frequency[c] * i + animator.phase[c]) % 2048;
            ASSERT_EQ(Channel(c)[i], (index * 7) % 256) << "channel " << c << " entry " << i;
        }
    }
}

// Frequencies run from 2 to the density's magnitude plus one, so 5 gives 2 to 6. The magnitude of
// -32768 does not fit an int16_t and has to be taken in a wider type.
TEST_F(PaletteSynthesis, DensityDecidesTheFrequencyRange) {
    // Density 0 (only from a hand-edited file) is taken as 1; a negative density as its magnitude.
    const struct {
        int16_t density;
        int32_t low, high;
    } cases[] = {{1, 2, 2}, {0, 2, 2}, {-1, 2, 2}, {5, 2, 6}, {-5, 2, 6}, {100, 2, 101}, {-32768, 2, 32769}};
    for (const auto& c : cases) {
        animator.density = c.density;
        animator.keepWave = 1;
        for (uint32_t seed = 0; seed < 50; ++seed) {
            SeedRandom(seed);
            NewPalette(&animator);
            for (int32_t f : animator.frequency) {
                ASSERT_GE(f, c.low) << "density " << c.density;
                ASSERT_LE(f, c.high) << "density " << c.density;
            }
        }
    }
}

TEST_F(PaletteSynthesis, ComputeEntryReadsTheWaveAndTheFadeModulation) {
    CopySineWave();
    animator.frequency[1] = 2;
    animator.phase[1] = 0;
    const struct {
        uint32_t fade;
        uint8_t value;
    } cases[] = {{0, 181}, {1, 83}}; // sample 256 = 11619; with fade SineTable[640] = 15116, f = 0.46133187
    for (const auto& c : cases) {
        animator.counter[1] = 128;
        animator.fade = c.fade;
        animator.modStep = 5;
        // The counter, not the entry number 17, picks the sample: 2 * 128 + 0 = 256, and 11619 >>
        // 6 = 181. With the fade, 181 * 0.46133187 = 83.5 is cut to 83.
        ComputeEntry(&animator, 1, 17);
        EXPECT_EQ(Channel(1)[17], c.value) << "fade " << c.fade;
        EXPECT_EQ(animator.counter[1], 129);
    }
    EXPECT_EQ(Random.draws, 0u);
}

// The exact products fall on whole numbers, as 127 * 1806 / 32766 = 7 does, so the last bit of
// rounding decides between 6 and 7.
TEST_F(PaletteSynthesis, FadeFactorIsRoundedToFloatAndTheProductTruncatedInDouble) {
    // Cases where a double factor, or a float product, would give another value.
    const struct {
        int16_t sample;  // value = sample >> 6
        int32_t counter; // j = 5 * counter
        uint8_t expected;
    } cases[] = {
        {254 << 6, 29, 55}, // SineTable[145] = 7095: a double factor gives 54
        {127 << 6, 7, 6},   // SineTable[35] = 1806: a float product gives 7
        {254 << 6, 7, 13},  // a float product gives 14
    };
    for (const auto& c : cases) {
        wave.fill(c.sample);
        animator.frequency[0] = 2;
        animator.counter[0] = c.counter;
        animator.fade = 1;
        animator.modStep = 5;
        ComputeEntry(&animator, 0, 0);
        EXPECT_EQ(Channel(0)[0], c.expected) << "counter " << c.counter;
    }
}

TEST_F(PaletteSynthesis, FadeKeepsEveryValueAtMost127) {
    // 16383 >> 6 is 255, the highest value, and the fade factor reaches at most one half, so 127
    // is the most that can come out.
    wave.fill(16383);
    animator.fade = 1;
    animator.keepWave = 1;
    animator.density = 20;
    for (uint32_t seed = 0; seed < 20; ++seed) {
        SeedRandom(seed);
        NewPalette(&animator);
        for (uint8_t v : animator.current) ASSERT_LE(v, 127);
    }
}

// The index is the low 11 bits of an unsigned sum. A wrap at 2^32 leaves those bits alone, so the
// second case still gives 1258, and -15 becomes 2033, where a signed % would give -15 and read
// before the table.
TEST_F(PaletteSynthesis, WaveIndexIsReducedWhateverTheCounter) {
    for (int i = 0; i < WaveLength; ++i) wave[i] = static_cast<int16_t>((i % 256) << 6);
    const struct {
        int32_t frequency, counter, phase;
        int expectedIndex;
    } cases[] = {
        {2, 128, 0, 256},
        {101, 2000000000, 234, static_cast<int>((101u * 2000000000u + 234u) & 2047u)}, // wraps past 2^31
        {3, -5, 0, 2048 - 15}, // a counter gone negative
    };
    for (const auto& c : cases) {
        animator.frequency[0] = c.frequency;
        animator.counter[0] = c.counter;
        animator.phase[0] = c.phase;
        animator.fade = 1;
        animator.modStep = 19;
        // This pass sends the fade's own index, modStep times counter, out of range as well. Its
        // result is overwritten by the pass without fade, which is the one compared.
        ComputeEntry(&animator, 0, 0);
        animator.fade = 0;
        animator.counter[0] = c.counter;
        ComputeEntry(&animator, 0, 0);
        EXPECT_EQ(Channel(0)[0], c.expectedIndex % 256) << c.counter;
    }
}

TEST_F(PaletteSynthesis, FadeRampRestartsEveryFourteenEntriesAtQ06) {
    std::fill(std::begin(animator.current), std::end(animator.current), uint8_t{200});
    animator.fadeBase = 0.6f;
    animator.fadeSpread = 0.0f; // q = 0.6 whatever the draw
    ApplyFadeRamp(&animator);
    // One draw makes q for all three channels, and it is taken even when the spread is zero.
    EXPECT_EQ(Random.draws, 1u);
    for (int c = 0; c < 3; ++c) {
        for (int start : {0, 14, 28, 224}) EXPECT_EQ(Channel(c)[start], 200) << start;
        EXPECT_EQ(Channel(c)[1], 120);
        EXPECT_EQ(Channel(c)[15], 120);
        EXPECT_EQ(Channel(c)[2], 72);  // 200 * 0.36
        EXPECT_EQ(Channel(c)[13], 0);  // 200 * 0.6^13 = 0.26
        EXPECT_EQ(Channel(c)[234], 1); // entry 224 + 10: 200 * 0.6^10 = 1.2
    }
}

TEST_F(PaletteSynthesis, FadeRampFactorIsOneDoubleExpressionRoundedOnce) {
    // Draws for which q rounded once from one double expression and q made of three float
    // operations lead to different channel values.
    const struct {
        uint32_t seed; // first draw
        uint8_t value;
        int entry;
        uint8_t expected;
    } cases[] = {{2702, 194, 2, 83}, {2797, 251, 6, 19}}; // draws 8862 and 9172; float steps give 82, 20
    for (const auto& c : cases) {
        std::fill(std::begin(animator.current), std::end(animator.current), c.value);
        animator.fadeBase = 0.6f;
        animator.fadeSpread = 0.2f;
        SeedRandom(c.seed);
        // With draw 8862 q is about 0.65409, and 194 * q * q comes out almost exactly at 83, so
        // the last bit of q decides between 83 and 82.
        ApplyFadeRamp(&animator);
        EXPECT_EQ(Channel(1)[c.entry], c.expected) << "seed " << c.seed;
    }
}

// In both cases q to the power of the length is just under 0.001: 0.6^14 = 0.0008 and 0.8^31 =
// 0.00099. The entry after a start is already lower, 204 for q = 0.8, so 255 marks the starts
// alone.
TEST_F(PaletteSynthesis, FadeRampLengthFollowsQ) {
    const struct {
        float q;
        int length;
    } cases[] = {{0.6f, 14}, {0.8f, 31}};
    for (const auto& c : cases) {
        std::fill(std::begin(animator.current), std::end(animator.current), uint8_t{255});
        animator.fadeBase = c.q;
        animator.fadeSpread = 0.0f;
        ApplyFadeRamp(&animator);
        for (int i = 0; i < AnimatedEntryCount; ++i) {
            const bool starts = i % c.length == 0;
            ASSERT_EQ(Channel(0)[i] == 255, starts) << "q " << c.q << " entry " << i;
        }
    }
}
