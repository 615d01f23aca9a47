// The generator step (one palette tick, then one row computed and drawn, or only the tick while a
// finished image is held), the blackening of the window and the teardown.
#include "pattern/pattern_generator.h"
#include "base/ticks.h"
#include "settings/saver_shell.h"

namespace {

void DrawRow(int32_t y) {
    const PatternGeneratorState& g = PatternGenerator;
    SetDIBitsToDevice(SaverShell.SaverDC, 0, y, static_cast<DWORD>(g.columns), 1, 0, 0, 0, 1, g.rowBuffer,
                      g.bitmapInfo, DIB_PAL_COLORS);
}

void Tick(uint32_t keepWave) {
    PatternGeneratorState& g = PatternGenerator;
    if (!g.animator) return;
    SetKeepWave(g.animator, keepWave);
    PaletteTick(g.animator, g.tickInterval);
}

void FreeBlock(void* block) {
    if (block) LocalFree(reinterpret_cast<HLOCAL>(block));
}

} // namespace

void GeneratorStep() {
    PatternGeneratorState& g = PatternGenerator;
    // Without the buffers no image was started: the black window stays as it is.
    if (!g.buffersReady) return;

    const uint32_t now = GetTickCount();
    if (TickBefore(now, g.holdUntil)) {
        Tick(0);
        return;
    }
    Tick(1);
    if (g.imageComplete) NewImage();
    // A window narrower or lower than 2 pixels has no image area: only the palette runs.
    if (g.columns < 1 || g.rows < 1) return;

    SynthesiseRow();
    DrawRow(g.rowCursor);
    if (g.rowCursor < g.rows / 2) DrawRow(g.rows - g.rowCursor);
    g.rowCursor += 1;
    if (g.rowCursor >= g.rows) {
        g.imageComplete = 1;
        g.holdUntil = GetTickCount() + g.holdMs;
    }
}

void BlackenWindow() {
    PatBlt(SaverShell.SaverDC, 0, 0, ImageParams.width, ImageParams.height, BLACKNESS);
}

void TearDownGenerator() {
    PatternGeneratorState& g = PatternGenerator;
    FreeBlock(g.columnTable);
    FreeBlock(g.rowTable);
    FreeBlock(g.rowBuffer);
    FreeBlock(g.bitmapInfo);
    g.columnTable = nullptr;
    g.rowTable = nullptr;
    g.rowBuffer = nullptr;
    g.bitmapInfo = nullptr;
    g.buffersReady = 0;

    BlackenWindow();
    if (g.animator) DestroyPaletteAnimator(g.animator);
    g.animator = nullptr;
    ReleaseDC(SaverShell.SaverWindow, SaverShell.SaverDC);
    SaverShell.SaverDC = nullptr;
    g.firstImageDone = 0;
}
