// The saver window procedure: hot corner, start-up once, five steps per timer message, destruction,
// and the failure paths of the start-up.
#include "saver_proc/saver_fixture.h"

#include <cstring>

namespace {

using SaverProc = SaverFixture;

TEST_F(SaverProc, HotCornerOn640x480) {
    // The corner is the last 30 pixels in both directions: x from 610 and y from 450. The first
    // two points each miss it by a single pixel on one axis, and (610, 450) is the first point
    // inside.
    const struct {
        int x, y;
        bool refused;
    } cases[] = {{609, 479, false}, {639, 449, false}, {610, 450, true}, {639, 479, true}, {0, 0, false}};
    for (const auto& c : cases) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        UseVirtualClock(StartTick);
        CreateScreen(640, 480, DisplayMode::Palette8);
        // The cursor has to be in place before the window is created, because the window is
        // refused during creation. CreateSaverWindow would move it to (0, 0), so the steps are
        // spelled out here.
        SetCursorPosition(c.x, c.y);
        EXPECT_EQ(CursorInHotCorner(), c.refused) << c.x << "," << c.y;
        HWND created = CreateEmuWindow(nullptr, RECT{0, 0, 640, 480}, ScreenSaverProc);
        EXPECT_EQ(created == nullptr, c.refused) << c.x << "," << c.y;
        // A refused window is destroyed during its creation: no teardown, nothing allocated.
        EXPECT_EQ(Allocated(), 0);
        EXPECT_EQ(GetCaptureCounters().capture, nullptr);
    }
}

TEST_F(SaverProc, SecondEraseBackgroundChangesNothing) {
    StartUp();
    const std::vector<uint8_t> frame = Frame();
    // A repeated start-up would leave traces in at least one of these values: new pixels, more
    // random numbers, more drawing calls, more memory blocks or a second timer.
    const uint64_t draws = Random.draws;
    const GdiCounters before = GetGdiCounters();
    const long allocations = Allocated();
    const long defaults = DefScreenSaverProcCalls().calls;
    EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, 0, 0), 0);
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(Random.draws, draws);
    EXPECT_EQ(GetGdiCounters().patBlt, before.patBlt);
    EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, before.setDIBitsToDevice);
    EXPECT_EQ(Allocated(), allocations);
    EXPECT_EQ(ActiveTimerCount(), 1);
    EXPECT_EQ(DefScreenSaverProcCalls().calls, defaults); // never passed on
}

TEST_F(SaverProc, DestroyBeforeStartUp) {
    ASSERT_NE(CreateSaverWindow(), nullptr);
    const long defaults = DefScreenSaverProcCalls().calls;
    const long patBlts = GetGdiCounters().patBlt;
    // The start-up waits for the first WM_ERASEBKGND, so here there is nothing to tear down, yet
    // WM_DESTROY must still reach the default procedure exactly once.
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(DefScreenSaverProcCalls().calls, defaults + 1);
    EXPECT_EQ(DefScreenSaverProcCalls().message, static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(GetGdiCounters().patBlt, patBlts); // no teardown blackening
    EXPECT_EQ(ActiveTimerCount(), 0);
}

TEST_F(SaverProc, OtherMessagesGoToTheDefaultProcedure) {
    ASSERT_NE(CreateSaverWindow(), nullptr);
    const long defaults = DefScreenSaverProcCalls().calls;
    SendMessageA(window, WM_KEYDOWN, 0x41, 0x1234);
    EXPECT_EQ(DefScreenSaverProcCalls().calls, defaults + 1);
    EXPECT_EQ(DefScreenSaverProcCalls().wParam, static_cast<WPARAM>(0x41));
    EXPECT_EQ(DefScreenSaverProcCalls().lParam, static_cast<LPARAM>(0x1234));
    EXPECT_EQ(RegisterDialogClasses(nullptr), 1);
}

TEST_F(SaverProc, OneTimerMessageIsFiveSteps) {
    StartUp();
    // The timer id plays no part: unrelated values must all advance the picture in the same way.
    for (WPARAM id : {WPARAM{0}, WPARAM{1}, WPARAM{77}}) {
        const int32_t cursor = PatternGenerator.rowCursor;
        const long transfers = GetGdiCounters().setDIBitsToDevice;
        // The virtual clock moves only when it is set, so each message has to be given its own 10
        // ms.
        SetVirtualTick(GetTickCount() + 10);
        EXPECT_EQ(SendMessageA(window, WM_TIMER, id, 0), 0);
        EXPECT_EQ(PatternGenerator.rowCursor, cursor + 5);
        EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, transfers + 10); // upper half: row and mirror
    }
}

TEST_F(SaverProc, EqualLowTickBitsGiveTheSameFirstImageAndPalette) {
    auto firstImage = [this](DWORD tick) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        StartUp(640, 480, tick);
        // Twenty messages at five steps each make 100 steps, enough for the seed to show in the
        // picture.
        for (int k = 1; k <= 20; ++k) TimerAt(tick + 10 * k);
        std::vector<uint8_t> result = Frame();
        // The palette is appended to the pixels so that one comparison covers both. It is copied
        // because the next call destroys this window and its animator.
        const PaletteAnimator* a = PatternGenerator.animator;
        result.insert(result.end(), a->current, a->current + sizeof a->current);
        return result;
    };
    // The first two ticks share their low 16 bits, 0x2345, and differ above them; the third
    // differs from the first in the lowest bits.
    const std::vector<uint8_t> a = firstImage(0x00012345);
    const std::vector<uint8_t> b = firstImage(0x7FFF2345);
    const std::vector<uint8_t> c = firstImage(0x00012346);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(SaverProc, TeardownLeavesABlackWindowAndFreesEverything) {
    // Taken before the start-up, so that the later comparison finds device contexts the saver
    // opened and did not release.
    const long dcs = GetGdiCounters().liveDCs;
    StartUp();
    for (int k = 1; k <= 30; ++k) TimerAt(StartTick + 10 * k);
    // Without a visible picture at this point, the check for a black window after the destruction
    // would prove nothing.
    ASSERT_FALSE(AllBlack(Frame()));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(AllBlack(Frame()));
    EXPECT_EQ(ActiveTimerCount(), 0);
    EXPECT_EQ(GetGdiCounters().livePalettes, 0); // the animated palette is gone, the previous one is back
    EXPECT_EQ(GetGdiCounters().liveDCs, dcs);
    EXPECT_EQ(Allocated(), 0);
    EXPECT_EQ(AnimatorModule.WaveTable, nullptr);
    EXPECT_EQ(PatternGenerator.firstImageDone, 0u);
}

TEST_F(SaverProc, FailedBufferAllocationKeepsTheBlackWindow) {
    // Each round makes a different allocation fail, so the start-up stops with a different number
    // of blocks already held, and the teardown has to cope with each of these states.
    for (unsigned failing = 1; failing <= 4; ++failing) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        ASSERT_NE(CreateSaverWindow(), nullptr);
        FailAllocationAfter(failing);
        EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, 0, 0), 0);
        FailAllocationAfter(0);
        EXPECT_NE(DebugOutput().find("Could not allocate buffers"), std::string_view::npos) << failing;
        EXPECT_EQ(PatternGenerator.animator, nullptr); // no image, so no animator
        EXPECT_EQ(AnimatorModule.WaveTable, nullptr);
        EXPECT_EQ(ActiveTimerCount(), 0);
        // From here on neither a timer message nor another erase may draw or use random numbers: a
        // start-up that failed for lack of memory is not tried again.
        const uint64_t draws = Random.draws;
        const long transfers = GetGdiCounters().setDIBitsToDevice;
        TimerAt(StartTick + 10);
        SendMessageA(window, WM_ERASEBKGND, 0, 0); // no second start-up
        EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, transfers);
        EXPECT_EQ(GetGdiCounters().animatePalette, 0);
        EXPECT_EQ(Random.draws, draws);
        EXPECT_TRUE(AllBlack(Frame()));
        EXPECT_TRUE(DestroyWindow(window)); // the blocks that were obtained are freed, once
        EXPECT_EQ(Allocated(), 0);
        EXPECT_TRUE(AllBlack(Frame()));
    }
}

TEST_F(SaverProc, FailedTimerIsAskedForAgainWithoutASecondStartUp) {
    ASSERT_NE(CreateSaverWindow(), nullptr);
    // Has to come before the erase message, since the start-up asks for the timer while handling
    // it.
    FailNextSetTimer();
    SendMessageA(window, WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(SaverShell.AnimationTimer, 0u);
    EXPECT_EQ(ActiveTimerCount(), 0);
    // Only the timer is missing: the rest of the start-up went through, unlike after a failed
    // allocation.
    ASSERT_NE(PatternGenerator.animator, nullptr);
    const uint64_t draws = Random.draws;
    const long allocations = Allocated();
    const long patBlts = GetGdiCounters().patBlt;
    PaletteAnimator* animator = PatternGenerator.animator;

    // The second erase message asks for the timer alone. Unchanged draws, blocks and blackening
    // calls show that nothing was started twice, and the same animator pointer shows that it was
    // kept and not rebuilt.
    SendMessageA(window, WM_ERASEBKGND, 0, 0);
    EXPECT_NE(SaverShell.AnimationTimer, 0u);
    EXPECT_EQ(ActiveTimerCount(), 1);
    EXPECT_EQ(Random.draws, draws);
    EXPECT_EQ(Allocated(), allocations);
    EXPECT_EQ(GetGdiCounters().patBlt, patBlts);
    EXPECT_EQ(PatternGenerator.animator, animator);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(Allocated(), 0);
}

} // namespace
