/*
 * Opens the saver's window on a new 8-bit palette screen and, at the end, destroys it and resets
 * the modules the saver ran on.
 */
#include "host/sdl/saver_window_cycle.h"

#include "palette/palette_animator.h"
#include "pattern/pattern_generator.h"
#include "saver/random.h"
#include "saver/saver_shell.h"
#include "saver/settings_store.h"

namespace vorla::host {

HWND OpenSaverWindow(int width, int height, POINT cursor) {
    emu::CreateScreen(width, height, emu::DisplayMode::Palette8);
    SetCursorPosition(cursor.x, cursor.y);
    const RECT rect{0, 0, width, height};
    return CreateEmuWindow(nullptr, rect, ScreenSaverProc);
}

void CloseSaverWindow(HWND window) {
    // A null window skips only this step. The resets below come after it, so DestroyWindow still
    // runs with the saver's state in place.
    if (window) DestroyWindow(window);
    ResetSaverShell();
    ResetPatternGenerator();
    ResetPaletteAnimatorModule();
    ResetSettingsStore();
    ResetRandom();
}

} // namespace vorla::host
