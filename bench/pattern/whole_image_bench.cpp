// One whole 1920 x 1080 image: every row computed and drawn into the emulated palette display,
// through the saver's own start-up and generator steps.
#include "palette/palette_animator.h"
#include "pattern/pattern_generator.h"
#include "platform/win32.h"
#include "settings/random.h"
#include "saver/screen_saver_proc.h"
#include "settings/settings_store.h"
#include "support/reset_every_module.h"

#include <benchmark/benchmark.h>

namespace {

void BM_WholeImage1920x1080(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    ResetEveryModule();
    UseVirtualClock(1000);
    CreateScreen(1920, 1080, DisplayMode::Palette8);
    SetCursorPosition(0, 0);
    LoadResourceStrings();
    SetProfileOverride(SaverSettings.SettingsSection, "Type", std::to_string(type).c_str());
    SetProfileOverride(SaverSettings.SettingsSection, "NumPts", "4");
    SetProfileOverride(SaverSettings.SettingsSection, "Delay", "0");
    HWND window = CreateEmuWindow(nullptr, RECT{0, 0, 1920, 1080}, ScreenSaverProc);
    SendMessageA(window, WM_ERASEBKGND, 0, 0);
    DWORD tick = 1000;
    for (auto _ : state) {
        // Delay 0: the step after the last row starts the next image.
        for (int row = 0; row < 1079; ++row) {
            SetVirtualTick(++tick);
            GeneratorStep();
        }
    }
    state.SetItemsProcessed(state.iterations() * 1919 * 1079);
    DestroyWindow(window);
    ClearProfileOverrides();
}
BENCHMARK(BM_WholeImage1920x1080)->ArgName("type")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace
