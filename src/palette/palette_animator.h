// The palette animator: 235 animated entries of a logical palette selected into the saver's device
// context. Colours are drawn from a 2048-sample wave table, moved along the palette at every tick,
// and every palette duration a new palette is synthesised and cross-faded in. The animator never
// touches a pixel: all motion on the screen comes from AnimatePalette.
#pragma once

#include "platform/win32.h"
#include "settings/settings_table.h"

#include <cstdint>

constexpr int AnimatedEntryCount = 235; // colour values 0-234
// The bytes of one channel-major colour array: 235 reds, then 235 greens, then 235 blues.
constexpr int ColourArrayBytes = 3 * AnimatedEntryCount;
constexpr int WaveLength = 2048;

struct PaletteAnimator {
    LOGPALETTE* logPalette;
    HGLOBAL recordMemory;
    HGLOBAL logPaletteMemory;
    uint8_t current[ColourArrayBytes]; // channel-major
    uint8_t old[ColourArrayBytes];
    uint8_t target[ColourArrayBytes];
    int32_t counter[3];
    int32_t frequency[3];
    int32_t phase[3];
    int32_t shift[3];
    uint32_t crossFadePos;
    uint32_t crossFadeStep;
    uint32_t duration;
    uint32_t nextChange;
    uint32_t nextTick;
    float fadeBase;
    float fadeSpread;
    int16_t density;
    int16_t modStep;
    uint32_t keepWave;
    uint32_t shifted;
    uint32_t fade;
    uint32_t ramp;
    uint32_t coarse;
    uint32_t randomEvents;
    uint32_t paletteDevice;
    uint32_t rotateByOne;
    uint32_t crossFading;
    HDC deviceContext;
};

// The animator's module state, one set per process.
struct PaletteAnimatorModule {
    int16_t* WaveTable = nullptr;
    HGLOBAL WaveTableMemory = nullptr;
    HPALETTE PaletteHandle = nullptr;
    HPALETTE PreviousPalette = nullptr;
    int32_t CurrentEffect = static_cast<int32_t>(PaletteEffect::Random);
};
extern PaletteAnimatorModule AnimatorModule;
// Process-start state of the module (tests).
void ResetPaletteAnimatorModule();

// Creation, destruction and the setters. CreatePaletteAnimator returns nullptr when the animator
// cannot be fully built (memory or palette); whatever it took is given back then.
PaletteAnimator* CreatePaletteAnimator(HDC deviceContext);
void DestroyPaletteAnimator(PaletteAnimator* animator);
void SetPaletteDuration(PaletteAnimator* animator, uint32_t ms);
void SetShifted(PaletteAnimator* animator, uint32_t flag);
void SetFadeFactor(PaletteAnimator* animator, float base, float spread);
void SetWaveDensity(PaletteAnimator* animator, int16_t density);
void SetKeepWave(PaletteAnimator* animator, uint32_t flag);

// Palette synthesis.
void SelectEffect(PaletteAnimator* animator, int32_t effect, uint32_t shiftedFlag);
void NewPalette(PaletteAnimator* animator);
// One channel's value of an entry: the wave sample at the channel's counter (scaled by the Fade
// effect's modulation), after which the counter moves on by one.
void ComputeEntry(PaletteAnimator* animator, int channel, int entry);
void ComputeEntryColour(PaletteAnimator* animator, int entry);
void ApplyFadeRamp(PaletteAnimator* animator);

// The animation tick.
void PaletteTick(PaletteAnimator* animator, uint32_t interval);
void AnimateStep(PaletteAnimator* animator);
void RotateByOne(PaletteAnimator* animator);
void RotateChannels(PaletteAnimator* animator);
void RotateChannel(PaletteAnimator* animator, int channel);
void RandomEvents(PaletteAnimator* animator);
