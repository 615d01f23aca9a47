#include "tools/render_run.h"

#include "tools/render_settings.h"

namespace vorla::render {

HWND RunRenderMessages(const RenderOptions& options, const std::function<void(uint64_t)>& afterMessage) {
    UseVirtualClock(options.startTick);
    CreateScreen(options.width, options.height,
                 options.display == Display::Palette ? DisplayMode::Palette8 : DisplayMode::TrueColour);
    SetCursorPosition(0, 0);
    ApplyRenderSettings(options);

    // The saver window covers the display; a refused creation (a display so small that the cursor
    // at (0, 0) lies in the hot corner) leaves it black.
    HWND window = CreateEmuWindow(nullptr, RECT{0, 0, options.width, options.height}, ScreenSaverProc);
    if (window) SendMessageA(window, WM_ERASEBKGND, 0, 0);
    if (afterMessage) afterMessage(0);
    for (uint64_t k = 1; k <= options.timers; ++k) {
        SetVirtualTick(static_cast<DWORD>(options.startTick + k * options.msPerTimer));
        if (window) SendMessageA(window, WM_TIMER, 0, 0);
        if (afterMessage) afterMessage(k);
    }
    return window;
}

void EndRenderRun(HWND window) {
    if (window) DestroyWindow(window);
    DestroyScreen();
}

} // namespace vorla::render
