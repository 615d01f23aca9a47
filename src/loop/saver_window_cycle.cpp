/*
 * Opens, starts and closes the saver window in that order; a null window passes through the later
 * two unharmed.
 */
#include "loop/saver_window_cycle.h"

#include "loop/saver_loop.h"
#include "saver/reset_every_module.h"

namespace vorla::loop {

HWND OpenSaverWindow(int width, int height, POINT cursor, emu::DisplayMode mode) {
    emu::CreateScreen(width, height, mode);
    // Must precede the window's creation, which tests the cursor's position.
    SetCursorPosition(cursor.x, cursor.y);
    const RECT rect{0, 0, width, height};
    return CreateEmuWindow(nullptr, rect, ScreenSaverProc);
}

void StartSaver(HWND window, loop::SaverLoop& loop) {
    if (!window) return;
    SendMessageA(window, WM_ERASEBKGND, 0, 0);
    loop.StartTimers();
}

void CloseSaverWindow(HWND window) {
    if (window) DestroyWindow(window);
    // Runs even without a window, so a refused opening is reset too.
    ResetSaverModules();
}

} // namespace vorla::loop
