// A resized window gets the saver started afresh at its new size: closing the saver window ends the
// image and gives everything back, and the next opening is the very start-up a new process makes.
#include "loop/saver_window_cycle.h"
#include "settings/image_params.h"
#include "settings/saver_shell.h"
#include "support/reset_every_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace vorla::loop;
using namespace vorla::emu;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
    std::vector<PALETTEENTRY> palette;
};

Picture Snapshot() {
    const ScreenView view = ViewScreen();
    Picture p;
    p.width = view.width;
    p.height = view.height;
    p.indices.assign(view.indices, view.indices + static_cast<size_t>(view.width) * view.height);
    p.palette.assign(view.systemPalette, view.systemPalette + 256);
    return p;
}

class SaverWindowCycle : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEveryModule();
        dir = ::testing::TempDir() + "vorla-saver-window-cycle";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        SetSettingsDirectory(dir);
    }
    void TearDown() override {
        ResetEveryModule();
        std::filesystem::remove_all(dir);
    }
    // Opens at width x height with the clock at tick, starts up and runs timers messages 10 ms apart.
    HWND Run(int width, int height, DWORD tick, int timers) {
        SetVirtualTick(tick);
        HWND window = OpenSaverWindow(width, height, POINT{0, 0});
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        SendMessageA(window, WM_ERASEBKGND, 0, 0);
        for (int k = 1; k <= timers; ++k) {
            SetVirtualTick(tick + 10u * k);
            SendMessageA(window, WM_TIMER, 0, 0);
        }
        return window;
    }
    std::string dir;
};

TEST_F(SaverWindowCycle, ARestartAtANewSizeIsTheStartUpOfAFreshProcess) {
    constexpr DWORD Later = 777777;
    UseVirtualClock(4242);
    SetScreenSaverDefaultHook(DefWindowProcA);
    const long allocations = LiveAllocations();

    HWND first = Run(400, 300, 4242, 300); // part way into an image, or holding it
    ASSERT_NE(SaverShell.AnimationTimer, 0u);
    CloseSaverWindow(first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(ActiveTimerCount(), 0);
    EXPECT_EQ(GetGdiCounters().liveDCs, 0);
    EXPECT_EQ(GetGdiCounters().livePalettes, 0);
    EXPECT_EQ(LiveAllocations(), allocations);
    EXPECT_EQ(SaverShell.AnimationTimer, 0u);

    HWND second = Run(1200, 900, Later, 40);
    EXPECT_EQ(ImageParams.width, 1200);
    EXPECT_EQ(ImageParams.height, 900);
    const Picture restarted = Snapshot();
    CloseSaverWindow(second);

    // The same size and tick in a process that never ran the saver before.
    ResetEveryModule();
    SetSettingsDirectory(dir);
    UseVirtualClock(Later);
    SetScreenSaverDefaultHook(DefWindowProcA);
    HWND fresh = Run(1200, 900, Later, 40);
    const Picture expected = Snapshot();
    CloseSaverWindow(fresh);

    ASSERT_EQ(restarted.width, 1200);
    ASSERT_EQ(restarted.height, 900);
    EXPECT_TRUE(restarted.indices == expected.indices) << "the restarted picture differs from a fresh one";
    EXPECT_EQ(0, std::memcmp(restarted.palette.data(), expected.palette.data(), 256 * sizeof(PALETTEENTRY)));
}

TEST_F(SaverWindowCycle, WindowsTooSmallToStartInAreRefusedAndLeaveNothingBehind) {
    UseVirtualClock(1);
    SetScreenSaverDefaultHook(DefWindowProcA);
    const long allocations = LiveAllocations();
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {30, 30}, {1, 2000}}) {
        HWND window = OpenSaverWindow(w, h, POINT{0, 0});
        const bool outsideCorner = w > 30 || h > 30;
        EXPECT_EQ(window != nullptr, outsideCorner) << w << "x" << h;
        if (window) SendMessageA(window, WM_ERASEBKGND, 0, 0);
        CloseSaverWindow(window);
        EXPECT_EQ(ActiveTimerCount(), 0) << w << "x" << h;
        EXPECT_EQ(GetGdiCounters().livePalettes, 0) << w << "x" << h;
        EXPECT_EQ(LiveAllocations(), allocations) << w << "x" << h;
    }
}

} // namespace
