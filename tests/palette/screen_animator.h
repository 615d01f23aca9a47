// A fixture with a fresh emulated 256-colour screen, the virtual clock, fresh random and module state,
// and an animator created on the screen's device context and configured as the pattern generator does.
#pragma once

#include "palette/palette_animator.h"
#include "palette/wave_table.h"
#include "settings/random.h"

#include <gtest/gtest.h>

class ScreenAnimator : public testing::Test {
  protected:
    static constexpr DWORD StartTick = 500000;

    void SetUp() override { Start(vorla::emu::DisplayMode::Palette8); }
    void TearDown() override {
        DestroyPaletteAnimator(animator);
        animator = nullptr;
        if (dc != nullptr) ReleaseDC(nullptr, dc);
        ResetPaletteAnimatorModule();
        vorla::emu::ResetGdi();
        vorla::emu::ResetKernel();
    }

    // (Re)starts with a fresh screen of the given kind and an animator on it.
    void Start(vorla::emu::DisplayMode mode, DWORD tick = StartTick) {
        DestroyPaletteAnimator(animator);
        animator = nullptr;
        if (dc != nullptr) ReleaseDC(nullptr, dc);
        ResetRandom();
        ResetPaletteAnimatorModule();
        vorla::emu::ResetGdi();
        vorla::emu::ResetKernel();
        vorla::emu::UseVirtualClock(tick);
        vorla::emu::CreateScreen(320, 200, mode);
        dc = GetDC(nullptr);
        SeedRandom(tick & 0xFFFF);
        liveAtStart = vorla::emu::LiveAllocations();
        animator = CreatePaletteAnimator(dc);
        ASSERT_NE(animator, nullptr);
    }

    // The pattern generator's first-image calls.
    void FirstPalette(int32_t effect, uint32_t shifted, uint32_t durationMs = 15000) {
        SetPaletteDuration(animator, durationMs);
        SetShifted(animator, shifted);
        SelectEffect(animator, effect, shifted);
        SetFadeFactor(animator, 0.6f, 0.2f);
        SetWaveDensity(animator, 10);
        NewPalette(animator);
    }

    uint8_t* Channel(int c) { return animator->current + c * AnimatedEntryCount; }
    static long AnimateCalls() { return vorla::emu::GetGdiCounters().animatePalette; }
    static long DeviceCapsCalls() { return vorla::emu::GetGdiCounters().getDeviceCaps; }

    long liveAtStart = 0; // memory blocks before the animator was created
    HDC dc = nullptr;
    PaletteAnimator* animator = nullptr;
};
