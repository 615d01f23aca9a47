#include "tools/render_run.h"

#include "tools/render_settings.h"

namespace vorla::render {

HWND StartRenderRun(const RenderOptions& options) {
    UseVirtualClock(options.startTick);
    CreateScreen(options.width, options.height,
                 options.display == Display::Palette ? DisplayMode::Palette8 : DisplayMode::TrueColour);
    SetCursorPosition(0, 0);
    ApplyRenderSettings(options);

    // The saver window covers the display; a refused creation (a display so small that the cursor
    // at (0, 0) lies in the hot corner) leaves it black.
    HWND window = CreateEmuWindow(nullptr, RECT{0, 0, options.width, options.height}, ScreenSaverProc);
    if (window) SendMessageA(window, WM_ERASEBKGND, 0, 0);
    return window;
}

void RunRenderTimers(HWND window, const RenderOptions& options, uint64_t first, uint64_t last,
                     const std::function<void(uint64_t)>& afterMessage) {
    for (uint64_t k = first; k <= last && k <= options.timers; ++k) {
        SetVirtualTick(static_cast<DWORD>(options.startTick + k * options.msPerTimer));
        if (window) SendMessageA(window, WM_TIMER, 0, 0);
        if (afterMessage) afterMessage(k);
        if (k == UINT64_MAX) break;
    }
}

HWND RunRenderMessages(const RenderOptions& options, const std::function<void(uint64_t)>& afterMessage) {
    HWND window = StartRenderRun(options);
    if (afterMessage) afterMessage(0);
    RunRenderTimers(window, options, 1, options.timers, afterMessage);
    return window;
}

void EndRenderRun(HWND window) {
    if (window) DestroyWindow(window);
    DestroyScreen();
}

} // namespace vorla::render
