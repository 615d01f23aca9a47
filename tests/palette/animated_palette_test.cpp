/*
 * Creates, ticks and destroys a palette animator on a device context and checks that its memory,
 * its GDI palette and the context's previous palette are given back. The record belongs to one
 * animator, while the wave table, the effect and the palette handles sit in the shared
 * AnimatorModule, so the tests look at both. The tick tests show that a screen without a palette
 * stops the display while palette changes go on.
 */
#include "screen_animator.h"

using AnimatedPalette = ScreenAnimator;

TEST(AnimatorModuleState, CurrentEffectIsRandomInAFreshProcess) {
    EXPECT_EQ(PaletteAnimatorModule{}.CurrentEffect, 4);
    AnimatorModule.CurrentEffect = 2;
    ResetPaletteAnimatorModule();
    EXPECT_EQ(AnimatorModule.CurrentEffect, 4);
    EXPECT_EQ(AnimatorModule.WaveTable, nullptr);
}

// The effect lives in the module and not in the record, so destruction drops the wave table but
// leaves the effect for the next animator.
TEST_F(AnimatedPalette, CurrentEffectSurvivesDestroyAndRecreate) {
    SelectEffect(animator, 1, 0);
    DestroyPaletteAnimator(animator);
    EXPECT_EQ(AnimatorModule.WaveTable, nullptr);
    animator = CreatePaletteAnimator(dc);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(AnimatorModule.CurrentEffect, 1);
}

TEST_F(AnimatedPalette, DestroyGivesTheContextItsPreviousPaletteBack) {
    DestroyPaletteAnimator(animator);
    animator = nullptr;
    EXPECT_EQ(vorla::emu::LiveAllocations(), liveAtStart);

    // Select a palette of our own, create on top of it, destroy: ours is selected again.
    LOGPALETTE own{0x300, 1, {{10, 20, 30, 0}}};
    HPALETTE ownPalette = CreatePalette(&own);
    HPALETTE original = SelectPalette(dc, ownPalette, FALSE);
    animator = CreatePaletteAnimator(dc);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(AnimatorModule.PreviousPalette, ownPalette);
    // Counted while the test's palette and the animator's are both alive, so a drop of exactly one
    // below means the animator deleted its own and left ownPalette alone.
    const long palettes = vorla::emu::GetGdiCounters().livePalettes;
    DestroyPaletteAnimator(animator);
    animator = nullptr;
    EXPECT_EQ(vorla::emu::GetGdiCounters().livePalettes, palettes - 1);
    // SelectPalette returns what was selected until now: this proves that ownPalette was put back,
    // and deselects it before DeleteObject.
    EXPECT_EQ(SelectPalette(dc, original, FALSE), ownPalette);
    DeleteObject(ownPalette);
    EXPECT_EQ(vorla::emu::LiveAllocations(), liveAtStart);
}

TEST_F(AnimatedPalette, CreationThatCannotCompleteReturnsNullAndGivesBackEverything) {
    DestroyPaletteAnimator(animator);
    animator = nullptr;
    const long palettes = vorla::emu::GetGdiCounters().livePalettes;
    // Allocation 1: wave table, 2: record, 3: LOGPALETTE.
    for (unsigned failing : {1u, 2u, 3u}) {
        ResetRandom();
        vorla::emu::FailAllocationAfter(failing);
        EXPECT_EQ(CreatePaletteAnimator(dc), nullptr) << failing;
        vorla::emu::FailAllocationAfter(0);
        // With failing at 3 the wave table and the record already exist, so both have to be freed
        // again.
        EXPECT_EQ(vorla::emu::LiveAllocations(), liveAtStart) << failing;
        EXPECT_EQ(AnimatorModule.WaveTable, nullptr) << failing;
        EXPECT_EQ(Random.draws, 0u) << failing; // no draw before every block is there
    }
    // A palette that cannot be selected (no device context): the palette is deleted again.
    EXPECT_EQ(CreatePaletteAnimator(nullptr), nullptr);
    EXPECT_EQ(vorla::emu::LiveAllocations(), liveAtStart);
    EXPECT_EQ(vorla::emu::GetGdiCounters().livePalettes, palettes);
    EXPECT_EQ(AnimatorModule.WaveTable, nullptr);
    EXPECT_EQ(AnimatorModule.PaletteHandle, nullptr);
    DestroyPaletteAnimator(nullptr); // what a failed creation leaves the caller with
}

TEST_F(AnimatedPalette, AFailedCreationKeepsAWaveTableItDidNotAllocate) {
    FirstPalette(2, 0);
    int16_t* wave = AnimatorModule.WaveTable;
    const long live = vorla::emu::LiveAllocations();
    // The wave table exists, so this creation allocates the record and then the LOGPALETTE, which
    // makes the latter number 2 and not 3. The table still serves the fixture's animator; freeing
    // it here would leave that one with a dangling pointer.
    vorla::emu::FailAllocationAfter(2); // the LOGPALETTE of a second creation
    EXPECT_EQ(CreatePaletteAnimator(dc), nullptr);
    vorla::emu::FailAllocationAfter(0);
    EXPECT_EQ(AnimatorModule.WaveTable, wave);
    EXPECT_EQ(vorla::emu::LiveAllocations(), live);
}

TEST_F(AnimatedPalette, TrueColourScreenAnimatesOnceThenOnlyChangesPalettes) {
    Start(vorla::emu::DisplayMode::TrueColour);
    FirstPalette(4, 1, 1000);
    animator->randomEvents = 0;
    for (DWORD t = 1; t <= 200; ++t) {
        vorla::emu::SetVirtualTick(StartTick + t);
        PaletteTick(animator, 20);
    }
    // The first tick shows its colours and asks for the capabilities; finding no palette device it
    // clears paletteDevice, and the other 199 ticks skip both.
    EXPECT_EQ(AnimateCalls(), 1);
    EXPECT_EQ(DeviceCapsCalls(), 1);
    EXPECT_EQ(animator->paletteDevice, 0u);
    const uint64_t draws = Random.draws;
    const uint32_t change = animator->nextChange;
    vorla::emu::SetVirtualTick(change + 1);
    PaletteTick(animator, 20);
    // A new palette takes at least seven draws, six for the channels and one for modStep, so a
    // smaller rise would mean the change was skipped.
    EXPECT_GT(Random.draws, draws + 7); // the palette change still draws
    EXPECT_NE(animator->nextChange, change);
    EXPECT_EQ(AnimateCalls(), 1);
    EXPECT_EQ(DeviceCapsCalls(), 1);
}

TEST_F(AnimatedPalette, PaletteDeviceHoldsTheCapabilityBit) {
    FirstPalette(2, 0);
    vorla::emu::SetVirtualTick(StartTick + 1);
    PaletteTick(animator, 20);
    EXPECT_EQ(animator->paletteDevice, static_cast<uint32_t>(RC_PALETTE));
    EXPECT_EQ(DeviceCapsCalls(), 1);
}

TEST_F(AnimatedPalette, LosingPaletteCapabilityMidRunStopsTheDisplayPartOnly) {
    FirstPalette(2, 1, 1000);
    animator->randomEvents = 0;
    DWORD now = StartTick;
    auto tick = [&] {
        now += 21;
        vorla::emu::SetVirtualTick(now);
        PaletteTick(animator, 20);
    };
    for (int i = 0; i < 5; ++i) tick();
    ASSERT_EQ(AnimateCalls(), 5);
    vorla::emu::SetReportPaletteCaps(false);
    tick(); // the tick that learns it still shows its colours
    EXPECT_EQ(AnimateCalls(), 6);
    // The capabilities are asked once per tick that shows colours, so both counts stop at six
    // together.
    EXPECT_EQ(DeviceCapsCalls(), 6);
    const uint64_t draws = Random.draws;
    for (int i = 0; i < 60; ++i) tick(); // 1260 ms: one palette change
    EXPECT_EQ(AnimateCalls(), 6);
    EXPECT_EQ(DeviceCapsCalls(), 6);
    EXPECT_GT(Random.draws, draws + 7);
    vorla::emu::SetReportPaletteCaps(true); // nothing sets paletteDevice again
    tick();
    EXPECT_EQ(AnimateCalls(), 6);
}

TEST_F(AnimatedPalette, CreationReusesAWaveTableThatExists) {
    DestroyPaletteAnimator(animator);
    animator = nullptr;
    // A table on the test's stack is not counted by LiveAllocations, and its 7 would be lost if
    // creation filled the table again.
    int16_t existing[WaveLength] = {7};
    AnimatorModule.WaveTable = existing;
    animator = CreatePaletteAnimator(dc);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(AnimatorModule.WaveTable, existing);
    EXPECT_EQ(existing[0], 7);
    EXPECT_EQ(vorla::emu::LiveAllocations(), liveAtStart + 2); // the record and the LOGPALETTE only
    DestroyPaletteAnimator(animator);
    animator = nullptr;
    EXPECT_EQ(AnimatorModule.WaveTable, nullptr);
    EXPECT_EQ(vorla::emu::LiveAllocations(), liveAtStart);
}
