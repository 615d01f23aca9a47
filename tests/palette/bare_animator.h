// A fixture for the parts of the animator that need no display: a zeroed record on the stack and a
// wave table of the test's own, fresh random and module state, the virtual clock.
#pragma once

#include "palette/palette_animator.h"
#include "palette/wave_table.h"
#include "settings/random.h"

#include <gtest/gtest.h>

#include <array>

class BareAnimator : public testing::Test {
  protected:
    void SetUp() override {
        ResetRandom();
        ResetPaletteAnimatorModule();
        UseVirtualClock(1000);
        AnimatorModule.WaveTable = wave.data();
    }
    void TearDown() override { ResetPaletteAnimatorModule(); }

    uint8_t* Channel(int c) { return animator.current + c * AnimatedEntryCount; }

    std::array<int16_t, WaveLength> wave{};
    PaletteAnimator animator{};
};
