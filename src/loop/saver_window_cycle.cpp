/*
 * Opens the saver window over a newly created screen, and closes it again.
 */
#include "loop/saver_window_cycle.h"

#include "saver/reset_every_module.h"

namespace vorla::host {

HWND OpenSaverWindow(int width, int height, POINT cursor) {
    emu::CreateScreen(width, height, emu::DisplayMode::Palette8);
    SetCursorPosition(cursor.x, cursor.y);
    const RECT rect{0, 0, width, height};
    return CreateEmuWindow(nullptr, rect, ScreenSaverProc);
}

void CloseSaverWindow(HWND window) {
    // A null window still gets the modules reset.
    if (window) DestroyWindow(window);
    ResetSaverModules();
}

} // namespace vorla::host
