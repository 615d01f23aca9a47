// The animation tick: at most one real update per interval, which starts a new palette when the
// palette duration has run out, then blends toward it or moves the colours along the palette, and
// hands the 235 colours to AnimatePalette. Nothing here allocates.
#include "palette/palette_animator.h"
#include "base/ticks.h"
#include "base/wrap_math.h"
#include "palette/palette_arithmetic.h"
#include "settings/random.h"

#include <cstring>

namespace {

// A cross-fade advances by a step of 8-15 per tick, drawn at each palette change.
constexpr int32_t CrossFadeStepChoices = 8;
constexpr int32_t ShortestCrossFadeStep = 8;
// Blend weights 255 - t and t, over 256: the blend never quite reaches the target. The cross-fade
// ends once its position is past the full weight.
constexpr uint32_t FullBlendWeight = 255;
constexpr int BlendShift = 8;
// Each tick with random events draws one of this many outcomes; two of them are events.
constexpr int32_t RandomEventOdds = 1000;
constexpr int32_t ReverseMotionEvent = 0;
constexpr int32_t JumpWavesEvent = 1;

void StartPaletteChange(PaletteAnimator* animator) {
    std::memcpy(animator->old, animator->current, ColourArrayBytes);
    // The effect stays; its random parts (Coarse, the Random effect's choices, the shifts) are new.
    SelectEffect(animator, -1, animator->shifted);
    NewPalette(animator);
    std::memcpy(animator->target, animator->current, ColourArrayBytes);
    animator->crossFading = 1;
    animator->crossFadePos = 0;
    animator->crossFadeStep =
        static_cast<uint32_t>(RandomDraw() % CrossFadeStepChoices + ShortestCrossFadeStep);
}

// Weights 255 - t and t (not 256 - t): a blend is at most 254 and never quite reaches the target.
void CrossFadeStep(PaletteAnimator* animator) {
    const uint32_t t = animator->crossFadePos;
    for (int i = 0; i < ColourArrayBytes; ++i) {
        const uint32_t blend =
            (uint32_t{animator->old[i]} * (FullBlendWeight - t) + uint32_t{animator->target[i]} * t) >>
            BlendShift;
        animator->current[i] = static_cast<uint8_t>(blend);
    }
    animator->crossFadePos = t + animator->crossFadeStep;
    if (animator->crossFadePos > FullBlendWeight) animator->crossFading = 0;
}

void ShowColours(PaletteAnimator* animator) {
    PALETTEENTRY* entries = animator->logPalette->palPalEntry;
    const uint8_t* red = ChannelValues(animator->current, 0);
    const uint8_t* green = ChannelValues(animator->current, 1);
    const uint8_t* blue = ChannelValues(animator->current, 2);
    for (int i = 0; i < AnimatedEntryCount; ++i)
        entries[i] = PALETTEENTRY{red[i], green[i], blue[i], PC_RESERVED};
    AnimatePalette(AnimatorModule.PaletteHandle, 0, AnimatedEntryCount, entries);
}

} // namespace

void PaletteTick(PaletteAnimator* animator, uint32_t interval) {
    // Wrap-safe: the animation goes on when the 32-bit millisecond count wraps.
    if (!TickAfter(GetTickCount(), animator->nextTick)) return;
    AnimateStep(animator);
    if (animator->randomEvents != 0) RandomEvents(animator);
    animator->nextTick = GetTickCount() + interval;
}

void AnimateStep(PaletteAnimator* animator) {
    if (TickAfter(GetTickCount(), animator->nextChange)) StartPaletteChange(animator);
    // Once the device has lost palette capability nothing is shown again; palette changes go on.
    if (animator->paletteDevice == 0) return;
    animator->paletteDevice =
        static_cast<uint32_t>(GetDeviceCaps(animator->deviceContext, RASTERCAPS) & RC_PALETTE);
    if (animator->crossFading != 0) {
        CrossFadeStep(animator);
    } else if (animator->rotateByOne != 0) {
        RotateByOne(animator);
    } else {
        RotateChannels(animator);
    }
    ShowColours(animator);
}

void RotateByOne(PaletteAnimator* animator) {
    for (int c = 0; c < 3; ++c) {
        uint8_t* channel = ChannelValues(animator->current, c);
        const uint8_t first = channel[0];
        std::memmove(channel, channel + 1, AnimatedEntryCount - 1);
        channel[AnimatedEntryCount - 1] = first;
    }
}

void RotateChannels(PaletteAnimator* animator) {
    for (int c = 0; c < 3; ++c) RotateChannel(animator, c);
}

void RotateChannel(PaletteAnimator* animator, int channel) {
    uint8_t* values = ChannelValues(animator->current, channel);
    const int32_t s = animator->shift[channel];
    if (s > 0 && s < AnimatedEntryCount) {
        // Toward entry 0; new colours enter at the top and continue the wave where it left off.
        std::memmove(values, values + s, AnimatedEntryCount - s);
        for (int j = AnimatedEntryCount - s; j < AnimatedEntryCount; ++j) ComputeEntry(animator, channel, j);
    } else if (s < 0 && s > -AnimatedEntryCount) {
        // Toward entry 234; the entry nearest 0 gets the newest counter value.
        const int32_t n = -s;
        std::memmove(values + n, values, AnimatedEntryCount - n);
        for (int j = n - 1; j >= 0; --j) ComputeEntry(animator, channel, j);
    }
}

void RandomEvents(PaletteAnimator* animator) {
    const int32_t m = RandomDraw() % RandomEventOdds;
    if (m == ReverseMotionEvent) {
        // Every channel reverses until the next palette change draws new shifts.
        for (int32_t& s : animator->shift) s = WrapNeg(s);
    } else if (m == JumpWavesEvent) {
        for (int32_t& k : animator->counter) k = RandomDraw() % WaveLength;
    }
}
