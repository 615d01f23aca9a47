// The animator's record and module state: creation and destruction of the animated palette and its
// three memory blocks, and the setters through which the pattern generator configures it.
#include "palette/palette_animator.h"
#include "settings/random.h"

#include <cstddef>

PaletteAnimatorModule AnimatorModule;

void ResetPaletteAnimatorModule() {
    AnimatorModule = PaletteAnimatorModule{};
}

namespace {

constexpr UINT BlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr SIZE_T LogPaletteBytes =
    offsetof(LOGPALETTE, palPalEntry) + AnimatedEntryCount * sizeof(PALETTEENTRY);

// A zero-filled block, locked for the animator's life; null (and nothing kept) when it cannot be had.
void* AllocateLocked(SIZE_T bytes, HGLOBAL* handle) {
    *handle = GlobalAlloc(BlockFlags, bytes);
    if (*handle == nullptr) return nullptr;
    void* address = GlobalLock(*handle);
    if (address == nullptr) {
        GlobalFree(*handle);
        *handle = nullptr;
    }
    return address;
}

void FreeLocked(HGLOBAL handle) {
    if (handle == nullptr) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// Gives back what a creation that cannot be completed took. The wave table goes only if this
// creation allocated it.
PaletteAnimator* AbandonCreation(bool ownsWaveTable, HGLOBAL recordMemory, HGLOBAL logPaletteMemory) {
    FreeLocked(logPaletteMemory);
    FreeLocked(recordMemory);
    if (ownsWaveTable) {
        FreeLocked(AnimatorModule.WaveTableMemory);
        AnimatorModule.WaveTableMemory = nullptr;
        AnimatorModule.WaveTable = nullptr;
    }
    return nullptr;
}

} // namespace

PaletteAnimator* CreatePaletteAnimator(HDC deviceContext) {
    const bool ownsWaveTable = AnimatorModule.WaveTable == nullptr;
    if (ownsWaveTable) {
        // Stays all zero until the first NewPalette fills it.
        AnimatorModule.WaveTable = static_cast<int16_t*>(
            AllocateLocked(WaveLength * sizeof(int16_t), &AnimatorModule.WaveTableMemory));
        if (AnimatorModule.WaveTable == nullptr) return nullptr;
    }

    HGLOBAL recordMemory = nullptr;
    auto* animator = static_cast<PaletteAnimator*>(AllocateLocked(sizeof(PaletteAnimator), &recordMemory));
    if (animator == nullptr) return AbandonCreation(ownsWaveTable, nullptr, nullptr);
    animator->recordMemory = recordMemory;
    animator->crossFading = 0;

    animator->logPalette =
        static_cast<LOGPALETTE*>(AllocateLocked(LogPaletteBytes, &animator->logPaletteMemory));
    if (animator->logPalette == nullptr) return AbandonCreation(ownsWaveTable, recordMemory, nullptr);
    PALETTEENTRY* entries = animator->logPalette->palPalEntry;
    for (int i = 0; i < AnimatedEntryCount; ++i) entries[i].peFlags = PC_RESERVED; // animatable
    animator->logPalette->palNumEntries = AnimatedEntryCount;
    animator->logPalette->palVersion = 0x300;

    // The animator's only draw at creation. Made once every block is there; a palette that cannot be
    // created afterwards leaves the draw made.
    animator->randomEvents = static_cast<uint32_t>(RandomDraw() % 2);

    animator->paletteDevice = 1;
    animator->deviceContext = deviceContext;
    animator->duration = 15000;
    animator->keepWave = 0;
    animator->shifted = 1;
    animator->coarse = 0;
    animator->ramp = 0;
    animator->fade = 0;
    animator->nextTick = GetTickCount();
    animator->rotateByOne = 0;
    animator->nextChange = 0;
    animator->fadeBase = 0.5f;
    animator->fadeSpread = 0.4f;

    HPALETTE palette = CreatePalette(animator->logPalette);
    if (palette == nullptr) return AbandonCreation(ownsWaveTable, recordMemory, animator->logPaletteMemory);
    HPALETTE previous = SelectPalette(deviceContext, palette, FALSE);
    if (previous == nullptr) {
        // A context always holds some palette, so no previous one means the selection failed.
        DeleteObject(palette);
        return AbandonCreation(ownsWaveTable, recordMemory, animator->logPaletteMemory);
    }
    AnimatorModule.PaletteHandle = palette;
    AnimatorModule.PreviousPalette = previous;
    RealizePalette(deviceContext);
    return animator;
}

void DestroyPaletteAnimator(PaletteAnimator* animator) {
    if (animator == nullptr) return;
    FreeLocked(AnimatorModule.WaveTableMemory);
    AnimatorModule.WaveTableMemory = nullptr;
    AnimatorModule.WaveTable = nullptr;

    // The context gets its earlier palette back and the system palette is restored.
    UnrealizeObject(AnimatorModule.PreviousPalette);
    SelectPalette(animator->deviceContext, AnimatorModule.PreviousPalette, FALSE);
    RealizePalette(animator->deviceContext);
    DeleteObject(AnimatorModule.PaletteHandle);
    AnimatorModule.PaletteHandle = nullptr;
    AnimatorModule.PreviousPalette = nullptr;

    // The record's fields are read before its own block goes.
    HGLOBAL recordMemory = animator->recordMemory;
    FreeLocked(animator->logPaletteMemory);
    FreeLocked(recordMemory);
}

void SetPaletteDuration(PaletteAnimator* animator, uint32_t ms) {
    animator->duration = ms;
}
void SetShifted(PaletteAnimator* animator, uint32_t flag) {
    animator->shifted = flag;
}
void SetFadeFactor(PaletteAnimator* animator, float base, float spread) {
    animator->fadeBase = base;
    animator->fadeSpread = spread;
}
void SetWaveDensity(PaletteAnimator* animator, int16_t density) {
    animator->density = density;
}
void SetKeepWave(PaletteAnimator* animator, uint32_t flag) {
    animator->keepWave = flag;
}
