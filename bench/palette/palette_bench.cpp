// The palette animator's per-tick work (one real update without a palette change) and the cost of
// a new palette with each wave, on the emulated 256-colour display.
#include "palette/palette_animator.h"
#include "palette/wave_table.h"
#include "settings/random.h"

#include <benchmark/benchmark.h>

namespace {

constexpr DWORD StartTick = 1000;

// An animator on a fresh emulated screen, configured as the pattern generator does.
struct BenchAnimator {
    explicit BenchAnimator(int32_t effect, uint32_t shifted) {
        vorla::emu::ResetGdi();
        vorla::emu::UseVirtualClock(StartTick);
        vorla::emu::CreateScreen(1920, 1080, vorla::emu::DisplayMode::Palette8);
        ResetPaletteAnimatorModule();
        SeedRandom(1);
        dc = GetDC(nullptr);
        animator = CreatePaletteAnimator(dc);
        SetPaletteDuration(animator, 15000);
        SetShifted(animator, shifted);
        SelectEffect(animator, effect, shifted);
        SetFadeFactor(animator, 0.6f, 0.2f);
        SetWaveDensity(animator, 10);
        NewPalette(animator);
    }
    ~BenchAnimator() {
        DestroyPaletteAnimator(animator);
        ReleaseDC(nullptr, dc);
        vorla::emu::ResetGdi();
    }
    HDC dc = nullptr;
    PaletteAnimator* animator = nullptr;
};

// Channel rotation with every channel shifted by the same amount (1-3 entries, alternating sides).
void BM_AnimateStepRotateChannels(benchmark::State& state) {
    BenchAnimator b(2, 0);
    const auto shift = static_cast<int32_t>(state.range(0));
    for (int32_t& s : b.animator->shift) s = shift;
    b.animator->shift[1] = -shift;
    for (auto _ : state) AnimateStep(b.animator);
    benchmark::DoNotOptimize(b.animator->current);
}
BENCHMARK(BM_AnimateStepRotateChannels)->Arg(1)->Arg(2)->Arg(3);

void BM_AnimateStepRotateByOne(benchmark::State& state) {
    BenchAnimator b(0, 0); // Ramp
    for (auto _ : state) AnimateStep(b.animator);
    benchmark::DoNotOptimize(b.animator->current);
}
BENCHMARK(BM_AnimateStepRotateByOne);

void BM_AnimateStepCrossFade(benchmark::State& state) {
    BenchAnimator b(2, 1);
    for (int i = 0; i < 3 * AnimatedEntryCount; ++i)
        b.animator->target[i] = static_cast<uint8_t>(255 - b.animator->current[i]);
    for (auto _ : state) {
        b.animator->crossFading = 1;
        b.animator->crossFadePos = 128;
        b.animator->crossFadeStep = 8;
        AnimateStep(b.animator);
    }
    benchmark::DoNotOptimize(b.animator->current);
}
BENCHMARK(BM_AnimateStepCrossFade);

// A seed whose first draw picks the wave: 0 triangle, 1 step, 2 sine.
uint32_t SeedForWave(int32_t wave) {
    for (uint32_t seed = 0;; ++seed) {
        SeedRandom(seed);
        if (RandomDraw() % 5 == wave) return seed;
    }
}

// NewPalette making a new wave (range 0: wave, range 1: coarse), or with keepWave set (wave -1).
void BM_NewPalette(benchmark::State& state) {
    BenchAnimator b(2, 0);
    const auto wave = static_cast<int32_t>(state.range(0));
    b.animator->coarse = static_cast<uint32_t>(state.range(1));
    b.animator->keepWave = wave < 0 ? 1 : 0;
    const uint32_t seed = wave < 0 ? 7 : SeedForWave(wave);
    for (auto _ : state) {
        SeedRandom(seed);
        NewPalette(b.animator);
    }
    benchmark::DoNotOptimize(b.animator->current);
}
BENCHMARK(BM_NewPalette)
    ->ArgNames({"wave", "coarse"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({-1, 0});

} // namespace

BENCHMARK_MAIN();
