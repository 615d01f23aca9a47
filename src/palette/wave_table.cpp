// The wave generators and the smoothing pass. Every generator keeps the samples within
// -16383 ... 16383, so that a sample's magnitude shifted right by 6 is a channel value 0-255.
#include "palette/wave_table.h"
#include "palette/palette_arithmetic.h"
#include "settings/random.h"

#include <algorithm>

namespace {

constexpr int32_t WaveBound = 16383;
constexpr int16_t TriangleStep = 31;
constexpr int StepLength = 60;
constexpr int StepWavePasses = 110;

int16_t* Wave() {
    return AnimatorModule.WaveTable;
}

} // namespace

void SmoothWave() {
    int16_t* w = Wave();
    // In place: each sample is averaged with the value this same pass has just written before it.
    // That value is carried in a register rather than read back from the table. The ends never change.
    int32_t previous = w[0];
    int32_t sample = w[1];
    for (int i = 1; i < WaveLength - 1; ++i) {
        const int32_t next = w[i + 1];
        previous = (previous + sample + next) / 3;
        w[i] = static_cast<int16_t>(previous);
        sample = next;
    }
}

void MakeTriangleWave() {
    int16_t* w = Wave();
    int32_t v = 0;
    int16_t d = TriangleStep;
    for (int i = 0; i < WaveLength; ++i) {
        w[i] = static_cast<int16_t>(v);
        v += d;
        // The sample that would cross the bound is clamped to it and the wave turns there.
        if (v >= WaveBound) {
            v = WaveBound;
            d = static_cast<int16_t>(-d);
        } else if (v <= -WaveBound) {
            v = -WaveBound;
            d = static_cast<int16_t>(-d);
        }
    }
}

void CopySineWave() {
    std::copy(SineTable, SineTable + WaveLength, Wave());
}

void MakeStepWave() {
    int16_t* w = Wave();
    int32_t level = 0;
    for (int i = 0; i < WaveLength; ++i) {
        if (i % StepLength == 0) {
            const int32_t sign = SignOfDraw(RandomDraw());
            level = sign * (RandomDraw() % WaveBound);
        }
        w[i] = static_cast<int16_t>(level);
    }
    // Smoothing leaves both ends alone, so the finished wave joins without a jump where it wraps.
    w[0] = w[WaveLength - 1];
    for (int pass = 0; pass < StepWavePasses; ++pass) SmoothWave();
}

void AddSpikes(PaletteAnimator* animator) {
    if (animator->coarse == 0) return;
    int16_t* w = Wave();
    const int32_t spikes = RandomDraw() % 85 + 32;
    const int32_t passes = RandomDraw() % 48 + 48;
    for (int32_t n = 0; n < spikes; ++n) {
        const int32_t p = RandomDraw() % 2040 + 4;
        const auto v = static_cast<int16_t>(RandomDraw() % WaveBound);
        w[p + 1] = v;
        w[p] = v;
        w[p - 1] = v;
    }
    for (int32_t pass = 0; pass < passes; ++pass) SmoothWave();
}
