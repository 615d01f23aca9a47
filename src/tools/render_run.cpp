#include "tools/render_run.h"

#include "loop/saver_window_cycle.h"
#include "tools/render_settings.h"

namespace vorla::render {

RenderRun::RenderRun(const RenderOptions& options)
    : options_(options), loop_(loop::SaverLoop::Virtual(options.startTick)) {
    loop_.TakeClock();
    // The saver's timer gets the period M: message k falls due at T0 + k*M, whatever M is.
    SetFixedTimerPeriod(options.msPerTimer);
    ApplyRenderSettings(options);
    // The saver window covers the display; a refused creation (a display so small that the cursor
    // at (0, 0) lies in the hot corner) leaves it black.
    window_ = loop::OpenSaverWindow(options.width, options.height, POINT{0, 0},
                                    options.display == Display::Palette ? DisplayMode::Palette8
                                                                        : DisplayMode::TrueColour);
    loop::StartSaver(window_, loop_);
}

void RenderRun::Run(uint64_t first, uint64_t last, const std::function<void(uint64_t)>& afterMessage) {
    for (uint64_t k = first; k <= last && k <= options_.timers; ++k) {
        loop_.Step(static_cast<DWORD>(options_.startTick + k * options_.msPerTimer));
        if (afterMessage) afterMessage(k);
        if (k == UINT64_MAX) break;
    }
}

HWND RunRenderMessages(const RenderOptions& options, const std::function<void(uint64_t)>& afterMessage) {
    RenderRun run(options);
    if (afterMessage) afterMessage(0);
    run.Run(1, options.timers, afterMessage);
    return run.Window();
}

void EndRenderRun(HWND window) {
    if (window) DestroyWindow(window);
    DestroyScreen();
    SetFixedTimerPeriod(0);
}

} // namespace vorla::render
