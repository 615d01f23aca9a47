// Palette synthesis: the effect's random choices, a new palette from the wave table, the one rule by
// which every channel value is made, and the Ramp effect's brightness ramp.
#include "palette/palette_animator.h"
#include "palette/palette_arithmetic.h"
#include "palette/wave_table.h"
#include "settings/random.h"

namespace {

constexpr float ModulationScale = 3.0519441e-05f; // 1/32766 as a float: sine magnitude to 0 ... 0.49997
constexpr float RandomScale = 3.0518509e-05f;     // 1/32767 as a float: a draw to 0 ... 1
constexpr float RampCutOff = 0.001f;
// The Random effect turns Ramp on with odds of 1 in 6 and, when not, Fade with the same odds.
constexpr int32_t RandomEffectOdds = 6;
constexpr int32_t RandomEffectChosen = 1;

// A channel value times a factor, truncated from the double product.
uint8_t Scale(uint8_t value, float factor) {
    return static_cast<uint8_t>(TruncateToInt32(static_cast<double>(value) * static_cast<double>(factor)));
}

// r mod density + 2. Density 0 can only come from a hand-edited settings file: it is taken as
// density 1 (frequency 2) instead of dividing by zero. A negative density follows the truncating
// remainder: a draw is never negative, so r mod -d is r mod d.
int32_t FrequencyFromDraw(int32_t r, int16_t density) {
    if (density == 0) return 2;
    return WrapRem(r, density) + 2;
}

// The effect an Effect value names. Taken as unsigned, so that every value above Random's, and every
// negative one, falls under Random.
PaletteEffect EffectOf(int32_t effect) {
    return AsUnsigned(effect) < static_cast<uint32_t>(PaletteEffect::Random)
               ? static_cast<PaletteEffect>(effect)
               : PaletteEffect::Random;
}

} // namespace

void SelectEffect(PaletteAnimator* animator, int32_t effect, uint32_t shiftedFlag) {
    if (effect != -1) AnimatorModule.CurrentEffect = effect;
    animator->ramp = 0;
    animator->fade = 0;
    animator->coarse = static_cast<uint32_t>(RandomDraw() % 2);
    switch (EffectOf(AnimatorModule.CurrentEffect)) {
    case PaletteEffect::Ramp:
        animator->ramp = 1;
        break;
    case PaletteEffect::Fade:
        animator->fade = 1;
        break;
    case PaletteEffect::Smooth:
        animator->coarse = 0;
        break;
    case PaletteEffect::Coarse:
        animator->coarse = 1;
        break;
    case PaletteEffect::Random:
        animator->ramp = (RandomDraw() % RandomEffectOdds == RandomEffectChosen) ? 1 : 0;
        if (animator->ramp == 0)
            animator->fade = (RandomDraw() % RandomEffectOdds == RandomEffectChosen) ? 1 : 0;
        break;
    }
    animator->shifted = shiftedFlag;
    for (int c = 0; c < 3; ++c) {
        if (shiftedFlag != 0) {
            const int32_t sign = SignOfDraw(RandomDraw());
            animator->shift[c] = sign * (RandomDraw() % 3 + 1);
        } else {
            animator->shift[c] = 1;
        }
    }
}

void NewPalette(PaletteAnimator* animator) {
    animator->nextChange = GetTickCount() + animator->duration;
    if (animator->keepWave == 0) {
        switch (RandomDraw() % 5) {
        case 0:
            MakeTriangleWave();
            AddSpikes(animator);
            break;
        case 1:
            MakeStepWave();
            break; // never spiked
        default:
            CopySineWave();
            AddSpikes(animator);
            break;
        }
    }
    for (int c = 0; c < 3; ++c) {
        animator->frequency[c] = FrequencyFromDraw(RandomDraw(), animator->density);
        animator->phase[c] = RandomDraw() % AnimatedEntryCount;
        animator->counter[c] = 0;
    }
    animator->modStep = static_cast<int16_t>(RandomDraw() % 15 + 5);
    for (int i = 0; i < AnimatedEntryCount; ++i) ComputeEntryColour(animator, i);
    if (animator->ramp != 0) {
        ApplyFadeRamp(animator);
        animator->rotateByOne = 1;
    } else {
        animator->rotateByOne = 0;
    }
}

void ComputeEntry(PaletteAnimator* animator, int channel, int entry) {
    const int32_t k = animator->counter[channel];
    const int32_t index = WaveIndex(animator->frequency[channel], k, animator->phase[channel]);
    const int32_t sample = AnimatorModule.WaveTable[index];
    auto v = static_cast<uint8_t>((sample < 0 ? -sample : sample) >> 6);
    if (animator->fade != 0) {
        // The modulation uses the same counter value as the wave lookup.
        const int32_t j = WaveIndex(animator->modStep, k, 0);
        const int32_t s = SineTable[j] < 0 ? -SineTable[j] : SineTable[j];
        const auto f = static_cast<float>(static_cast<double>(s) * static_cast<double>(ModulationScale));
        v = Scale(v, f);
    }
    ChannelValues(animator->current, channel)[entry] = v;
    animator->counter[channel] = WrapAdd(k, 1);
}

void ComputeEntryColour(PaletteAnimator* animator, int entry) {
    for (int c = 0; c < 3; ++c) ComputeEntry(animator, c, entry);
}

void ApplyFadeRamp(PaletteAnimator* animator) {
    const int32_t r = RandomDraw();
    // One double expression from the widened operands, in the order written, rounded to float once.
    const auto q = static_cast<float>(static_cast<double>(animator->fadeBase) +
                                      static_cast<double>(animator->fadeSpread) * static_cast<double>(r) *
                                          static_cast<double>(RandomScale));
    float c = 1.0f;
    for (int i = 0; i < AnimatedEntryCount; ++i) {
        if (static_cast<double>(c) > static_cast<double>(RampCutOff)) {
            for (int ch = 0; ch < 3; ++ch) {
                uint8_t& value = ChannelValues(animator->current, ch)[i];
                value = Scale(value, c);
            }
        } else {
            c = 1.0f; // this entry stays as it is and starts the next ramp at full strength
        }
        c = static_cast<float>(static_cast<double>(q) * static_cast<double>(c));
    }
}
