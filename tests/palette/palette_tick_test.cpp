/*
 * Checks how the palette animator moves colours over time on an emulated 256-colour screen, from
 * single blends and rotations up to the whole tick. Once FirstPalette has filled the current
 * colours, a test either calls one stage directly (AnimateStep, RotateChannel, RotateByOne or
 * RandomEvents) or sets the virtual clock and calls PaletteTick, which uses nextTick and
 * nextChange to decide what runs. The current colours lie as three channels of 235 entries, one
 * after another. The random draw count and the number of AnimatePalette calls show from outside
 * whether a tick did any work.
 */
#include "screen_animator.h"
#include "base/ticks.h"

#include <algorithm>
#include <vector>

using PaletteTickTest = ScreenAnimator;

namespace {

// A wave whose sample magnitude shifted by 6 is the wave index mod 256, so that a computed entry
// shows the counter value it was made from (frequency 1, phase 0).
void FillCountingWave() {
    for (int i = 0; i < WaveLength; ++i) AnimatorModule.WaveTable[i] = static_cast<int16_t>((i % 256) << 6);
}

} // namespace

TEST_F(PaletteTickTest, RightAfterCreationAllEntriesAreBlackAndReserved) {
    EXPECT_EQ(Random.draws, 1u); // randomEvents
    EXPECT_EQ(animator->logPalette->palVersion, 0x300);
    EXPECT_EQ(animator->logPalette->palNumEntries, AnimatedEntryCount);
    const PALETTEENTRY* entries = animator->logPalette->palPalEntry;
    for (int i = 0; i < AnimatedEntryCount; ++i) {
        ASSERT_EQ(entries[i].peRed | entries[i].peGreen | entries[i].peBlue, 0);
        // AnimatePalette changes only entries flagged PC_RESERVED, so an entry without the flag
        // would keep its colour.
        ASSERT_EQ(entries[i].peFlags, PC_RESERVED);
    }
    EXPECT_EQ(animator->nextTick, StartTick);
    EXPECT_EQ(animator->duration, 15000u);
    EXPECT_EQ(animator->paletteDevice, 1u);
    EXPECT_EQ(AnimateCalls(), 0);
}

TEST_F(PaletteTickTest, CrossFadeBlendsWithWeights255MinusTAndT) {
    FirstPalette(2, 0);
    // The blend is (old * (255 - t) + target * t) >> 8. The weights add up to 255 but the shift
    // divides by 256, so a full 255 comes out as 254; 200 towards 100 at t = 128 gives (25400 +
    // 12800) >> 8 = 149.
    const struct {
        uint8_t old, target;
        uint32_t t;
        uint8_t result;
    } cases[] = {{255, 0, 0, 254}, {0, 255, 255, 254}, {0, 0, 100, 0}, {200, 100, 128, 149}};
    for (const auto& c : cases) {
        std::fill(std::begin(animator->old), std::end(animator->old), c.old);
        std::fill(std::begin(animator->target), std::end(animator->target), c.target);
        animator->crossFading = 1;
        animator->crossFadePos = c.t;
        animator->crossFadeStep = 8;
        AnimateStep(animator);
        for (uint8_t v : animator->current) ASSERT_EQ(v, c.result) << "t " << c.t;
        EXPECT_EQ(animator->crossFadePos, c.t + 8);
    }
}

TEST_F(PaletteTickTest, CrossFadeLengthAndLastBlend) {
    FirstPalette(2, 0);
    // A fade goes on while its position is at most 255. Step 8 blends at 0, 8, ... 248 (32 ticks);
    // step 15 reaches 255 itself and still blends there (18 ticks); step 13 ends after 247, since
    // 260 is past the limit.
    const struct {
        uint32_t step;
        int ticks;
        uint32_t lastT;
    } cases[] = {{8, 32, 248}, {13, 20, 247}, {15, 18, 255}};
    for (const auto& c : cases) {
        std::fill(std::begin(animator->old), std::end(animator->old), uint8_t{0});
        std::fill(std::begin(animator->target), std::end(animator->target), uint8_t{255});
        animator->crossFading = 1;
        animator->crossFadePos = 0;
        animator->crossFadeStep = c.step;
        int ticks = 0;
        uint32_t lastT = 0;
        while (animator->crossFading != 0 && ticks < 100) {
            lastT = animator->crossFadePos;
            AnimateStep(animator);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << "step " << c.step;
        EXPECT_EQ(lastT, c.lastT) << "step " << c.step;
        // The colours do not jump to the target at the end: with step 8 they rest at (255 * 248)
        // >> 8 = 247 although the target is 255.
        EXPECT_EQ(animator->current[0], (255 * c.lastT) >> 8) << "current keeps the last blend";
    }
}

TEST_F(PaletteTickTest, RotateChannelMovesAndRecomputesInOrder) {
    FirstPalette(2, 0);
    FillCountingWave();
    // A positive shift moves entries towards 0 and fills the gap at the top in rising order; a
    // negative one moves them up and fills the gap downwards to entry 0. With -3, entry 2 takes
    // counter value 100, entry 1 takes 101 and entry 0 takes 102, so the newest colour lies at the
    // outer end.
    const struct {
        int32_t shift;
        std::vector<std::pair<int, int>> moved;    // (to, from)
        std::vector<std::pair<int, int>> computed; // (entry, counter value it shows)
    } cases[] = {
        {2, {{0, 2}, {232, 234}}, {{233, 100}, {234, 101}}},
        {-3, {{3, 0}, {234, 231}}, {{2, 100}, {1, 101}, {0, 102}}},
        {1, {{0, 1}, {233, 234}}, {{234, 100}}},
        {3, {{0, 3}, {231, 234}}, {{232, 100}, {233, 101}, {234, 102}}},
    };
    for (const auto& c : cases) {
        for (int ch = 0; ch < 3; ++ch) {
            // Each entry holds its own index, so a moved value tells which entry it came from.
            for (int i = 0; i < AnimatedEntryCount; ++i) Channel(ch)[i] = static_cast<uint8_t>(i);
            animator->frequency[ch] = 1;
            animator->phase[ch] = 0;
            animator->counter[ch] = 100;
        }
        animator->fade = 0;
        animator->shift[1] = c.shift;
        RotateChannel(animator, 1);
        for (auto [to, from] : c.moved) EXPECT_EQ(Channel(1)[to], from) << "shift " << c.shift;
        for (auto [entry, k] : c.computed) EXPECT_EQ(Channel(1)[entry], k) << "shift " << c.shift;
        // The counter advances by the number of computed entries in either direction, so the next
        // rotation continues the wave without a gap.
        EXPECT_EQ(animator->counter[1], 100 + std::abs(c.shift));
        EXPECT_EQ(animator->counter[0], 100); // other channels untouched
        for (int i = 0; i < AnimatedEntryCount; ++i) ASSERT_EQ(Channel(0)[i], i);
    }
}

TEST_F(PaletteTickTest, RotateByOneTwoHundredThirtyFiveTimesRestoresThePalette) {
    FirstPalette(0, 0); // Ramp: rotation by one
    ASSERT_EQ(animator->rotateByOne, 1u);
    std::vector<uint8_t> before(std::begin(animator->current), std::end(animator->current));
    const int32_t counter = animator->counter[0];
    RotateByOne(animator);
    EXPECT_EQ(animator->current[0], before[1]);
    EXPECT_EQ(animator->current[234], before[0]);
    for (int i = 1; i < AnimatedEntryCount; ++i) RotateByOne(animator);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(animator->current)));
    // This rotation reuses the colours already there, so it uses up no counter values.
    EXPECT_EQ(animator->counter[0], counter);
}

TEST_F(PaletteTickTest, TickRunsOncePerIntervalAndDrawsNothingBetween) {
    FirstPalette(2, 1);
    animator->randomEvents = 1;
    const uint64_t draws = Random.draws;
    vorla::emu::SetVirtualTick(StartTick + 1);
    PaletteTick(animator, 20);
    EXPECT_EQ(AnimateCalls(), 1);
    EXPECT_EQ(Random.draws, draws + 1); // the random event draw
    EXPECT_EQ(animator->nextTick, StartTick + 21);
    // StartTick + 21 equals nextTick and still does nothing; an update needs a tick strictly after
    // it.
    for (DWORD t : {StartTick + 1, StartTick + 10, StartTick + 21}) {
        vorla::emu::SetVirtualTick(t);
        PaletteTick(animator, 20);
    }
    EXPECT_EQ(AnimateCalls(), 1);
    EXPECT_EQ(Random.draws, draws + 1);
    vorla::emu::SetVirtualTick(StartTick + 22);
    PaletteTick(animator, 20);
    EXPECT_EQ(AnimateCalls(), 2);
}

TEST_F(PaletteTickTest, ColoursReachTheScreenThroughAnimatePalette) {
    // One row of colour values 0-234 through an identity index table.
    struct {
        BITMAPINFOHEADER header;
        WORD indices[256];
    } info{};
    // The width of 236 is a multiple of 4, so the row needs no padding. With DIB_PAL_COLORS the
    // table holds palette indices instead of colours.
    info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 236, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) info.indices[i] = static_cast<WORD>(i);
    uint8_t row[236];
    for (int i = 0; i < 236; ++i) row[i] = static_cast<uint8_t>(std::min(i, 234));
    FirstPalette(2, 1);
    // The row is drawn once and never again, so later colour changes on the screen can only come
    // through the palette.
    SetDIBitsToDevice(dc, 0, 0, 236, 1, 0, 0, 0, 1, row, reinterpret_cast<const BITMAPINFO*>(&info),
                      DIB_PAL_COLORS);
    for (DWORD step = 1; step <= 3; ++step) {
        vorla::emu::SetVirtualTick(StartTick + step * 100);
        PaletteTick(animator, 20);
        for (int i = 0; i < AnimatedEntryCount; ++i) {
            const uint32_t expected =
                uint32_t{Channel(0)[i]} << 16 | uint32_t{Channel(1)[i]} << 8 | Channel(2)[i];
            ASSERT_EQ(vorla::emu::ScreenPixel(i, 0), expected) << "entry " << i << " tick " << step;
        }
    }
    EXPECT_EQ(AnimateCalls(), 3);
}

TEST_F(PaletteTickTest, PaletteChangeStartsACrossFadeFromTheColoursOnShow) {
    FirstPalette(2, 0, 1000);
    animator->randomEvents = 0;
    vorla::emu::SetVirtualTick(StartTick + 500);
    PaletteTick(animator, 20);
    std::vector<uint8_t> shown(std::begin(animator->current), std::end(animator->current));
    const uint64_t draws = Random.draws;
    vorla::emu::SetVirtualTick(StartTick + 1001); // past nextChange
    PaletteTick(animator, 20);
    EXPECT_EQ(animator->crossFading, 1u);
    EXPECT_GE(animator->crossFadeStep, 8u);
    EXPECT_LE(animator->crossFadeStep, 15u);
    EXPECT_EQ(animator->crossFadePos, animator->crossFadeStep); // one blend, with t = 0, made
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), std::begin(animator->old)));
    // With t = 0 the blend is (shown * 255) >> 8, which lowers a non-zero value by one, for
    // example 200 to 199.
    for (int i = 0; i < 3 * AnimatedEntryCount; ++i) ASSERT_EQ(animator->current[i], (shown[i] * 255) >> 8);
    // The next change counts from the tick that made this one, not from the old nextChange.
    EXPECT_EQ(animator->nextChange, StartTick + 1001 + 1000);
    // Smooth without Shifted: SelectEffect 1, keepWave 0 so a wave draw and its own, 7, the step draw.
    EXPECT_GE(Random.draws, draws + 1 + 1 + 7 + 1);
}

TEST_F(PaletteTickTest, ATickWithoutANewPaletteAllocatesNothing) {
    FirstPalette(4, 1);
    const long live = vorla::emu::LiveAllocations();
    // These 2000 ms stay inside the 15000 ms duration, so no palette change falls due; at one
    // update every 21 ms about 96 updates run.
    for (DWORD t = 1; t <= 2000; ++t) {
        vorla::emu::SetVirtualTick(StartTick + t);
        PaletteTick(animator, 20);
    }
    EXPECT_EQ(vorla::emu::LiveAllocations(), live);
    EXPECT_GT(AnimateCalls(), 50);
}

TEST_F(PaletteTickTest, AnimationGoesOnAcrossTheTickCountWrap) {
    Start(vorla::emu::DisplayMode::Palette8, 0xFFFFFF00u);
    FirstPalette(2, 1, 1000);
    animator->randomEvents = 0;
    const uint32_t change = 0xFFFFFF00u + 1000u; // wrapped: 744
    ASSERT_EQ(animator->nextChange, change);
    std::vector<DWORD> runs;
    DWORD firstChange = 0;
    // The loop compares with != because t starts 256 ms below the wrap; t < 2000 would be false at
    // once.
    for (DWORD t = 0xFFFFFF00u + 1; t != 2000u; ++t) {
        vorla::emu::SetVirtualTick(t);
        const long before = AnimateCalls();
        PaletteTick(animator, 20);
        if (AnimateCalls() != before) runs.push_back(t);
        if (firstChange == 0 && animator->crossFading != 0) firstChange = t;
    }
    // One update every 21 ms (strictly after nextTick), straight across the wrap.
    ASSERT_GT(runs.size(), 80u);
    for (size_t i = 1; i < runs.size(); ++i) ASSERT_EQ(static_cast<DWORD>(runs[i] - runs[i - 1]), 21u) << i;
    // The first palette change comes when the duration has run out, not before.
    EXPECT_TRUE(TickAfter(firstChange, change));
    // One update interval of delay is accepted. Updates fall 1, 22, 43 ... ms after the start, so
    // the first one past 1000 comes at 1009.
    EXPECT_LE(static_cast<DWORD>(firstChange - change), 21u);
}

TEST_F(PaletteTickTest, RandomEventsReverseTheShiftsOrMoveTheCounters) {
    FirstPalette(2, 1);
    // Find seeds whose first draw gives the event values 0 and 1.
    auto seedFor = [](int32_t event) {
        for (uint32_t seed = 0;; ++seed) {
            SeedRandom(seed);
            if (RandomDraw() % 1000 == event) return seed;
        }
    };
    const uint32_t reverse = seedFor(0);
    const uint32_t jump = seedFor(1);
    const int32_t shifts[3] = {animator->shift[0], animator->shift[1], animator->shift[2]};
    SeedRandom(reverse);
    RandomEvents(animator);
    EXPECT_EQ(Random.draws, 1u);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(animator->shift[c], -shifts[c]);

    SeedRandom(jump);
    // The first draw after seeding picks the event, so it is thrown away before the three counter
    // draws, one per channel.
    RandomDraw();
    int32_t counters[3];
    for (int32_t& k : counters) k = RandomDraw() % 2048;
    SeedRandom(jump);
    RandomEvents(animator);
    EXPECT_EQ(Random.draws, 4u);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(animator->counter[c], counters[c]);
    // The shifts are still negated from the first event: moving the counters leaves them alone.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(animator->shift[c], -shifts[c]);
}
