#include "tools/render_run.h"

#include "loop/saver_loop.h"
#include "tools/render_settings.h"

namespace vorla::render {

HWND RunRenderMessages(const RenderOptions& options, const std::function<void(uint64_t)>& afterMessage) {
    loop::SaverLoop saverLoop = loop::SaverLoop::Virtual(options.startTick);
    // The saver's timer gets the period M: message k falls due at T0 + k*M, whatever M is.
    SetFixedTimerPeriod(options.msPerTimer);
    CreateScreen(options.width, options.height,
                 options.display == Display::Palette ? DisplayMode::Palette8 : DisplayMode::TrueColour);
    SetCursorPosition(0, 0);
    ApplyRenderSettings(options);

    // The saver window covers the display; a refused creation (a display so small that the cursor
    // at (0, 0) lies in the hot corner) leaves it black.
    HWND window = CreateEmuWindow(nullptr, RECT{0, 0, options.width, options.height}, ScreenSaverProc);
    if (window) SendMessageA(window, WM_ERASEBKGND, 0, 0);
    saverLoop.StartTimers();
    if (afterMessage) afterMessage(0);
    for (uint64_t k = 1; k <= options.timers; ++k) {
        saverLoop.Step(static_cast<DWORD>(options.startTick + k * options.msPerTimer));
        if (afterMessage) afterMessage(k);
    }
    return window;
}

void EndRenderRun(HWND window) {
    if (window) DestroyWindow(window);
    DestroyScreen();
    SetFixedTimerPeriod(0);
}

} // namespace vorla::render
