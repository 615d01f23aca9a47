/*
 * Checks at which ticks WM_TIMER reaches a window, on the virtual clock that the fixture starts at
 * 1000. Advancing the clock delivers nothing by itself: a test moves it and then calls
 * DeliverDueTimers, directly or through RunMs. Expected times are therefore absolute ticks, and
 * the log shows which window and identifier each message carried.
 */
#include "user_fixture.h"

using namespace vorla::emu;

namespace {

class TimerTest : public UserTest {
  protected:
    HWND window = nullptr;
    void SetUp() override {
        // Must come first: it resets the window table and would take a window made earlier with
        // it.
        UserTest::SetUp();
        window = CreateEmuWindow(nullptr, RECT{0, 0, 640, 480}, LoggingProc);
        MessageLog().clear();
    }
    // Runs the clock 1 ms at a time and returns the ticks at which WM_TIMER arrived.
    std::vector<DWORD> RunMs(int ms) {
        std::vector<DWORD> fired;
        for (int i = 0; i < ms; ++i) {
            AdvanceVirtualTick(1);
            // One entry for each timer delivered, so two timers due together would list the same
            // tick twice.
            for (int n = DeliverDueTimers(); n > 0; --n) fired.push_back(GetTickCount());
        }
        return fired;
    }
};

} // namespace

TEST_F(TimerTest, OneMillisecondTimerFiresEveryTenMilliseconds) {
    const UINT_PTR id = SetTimer(window, 0, 1, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ActiveTimerCount(), 1);
    DWORD due = 0;
    ASSERT_TRUE(NextTimerDue(&due));
    // A period of 1 ms is raised to 10, so the first is due at 1000 + 10.
    EXPECT_EQ(due, 1010u);
    EXPECT_EQ(RunMs(35), (std::vector<DWORD>{1010, 1020, 1030}));
    const auto timers = LoggedOnly(WM_TIMER);
    ASSERT_EQ(timers.size(), 3u);
    EXPECT_EQ(timers[0].window, window);
    EXPECT_EQ(timers[0].wParam, 0u); // the identifier asked for
}

TEST_F(TimerTest, LateTimerFiresOnceAndCountsItsNextPeriodFromThen) {
    SetTimer(window, 7, 10, nullptr);
    // The timer was due at 1010 and it is now 1095. The missed periods are not made up: it fires
    // once, and the next is due at 1095 + 10 = 1105.
    AdvanceVirtualTick(95);
    EXPECT_EQ(DeliverDueTimers(), 1);
    EXPECT_EQ(DeliverDueTimers(), 0);
    DWORD due = 0;
    ASSERT_TRUE(NextTimerDue(&due));
    EXPECT_EQ(due, 1105u);
    EXPECT_EQ(RunMs(20), (std::vector<DWORD>{1105, 1115}));
}

TEST_F(TimerTest, KillTimerStopsItByTheValueSetTimerReturned) {
    // Asked for as 0, the timer has to be killed by the returned value.
    const UINT_PTR id = SetTimer(window, 0, 1, nullptr);
    EXPECT_EQ(RunMs(10).size(), 1u);
    EXPECT_TRUE(KillTimer(window, id));
    EXPECT_FALSE(KillTimer(window, id));
    EXPECT_EQ(ActiveTimerCount(), 0);
    EXPECT_FALSE(NextTimerDue(nullptr));
    EXPECT_TRUE(RunMs(50).empty());
}

TEST_F(TimerTest, DestroyingTheWindowStopsItsTimers) {
    SetTimer(window, 1, 10, nullptr);
    SetTimer(window, 2, 20, nullptr);
    DestroyWindow(window);
    EXPECT_EQ(ActiveTimerCount(), 0);
    EXPECT_EQ(SetTimer(window, 1, 10, nullptr), 0u);
}

TEST_F(TimerTest, KeepsFiringAcrossTheTickWrap) {
    // Sixteen ticks before the wrap: 0xFFFFFFFA + 10 wraps to 4. A plain less-than between due
    // time and clock would take 4 for long past and fire too early.
    SetVirtualTick(0xFFFFFFF0u);
    SetTimer(window, 0, 1, nullptr);
    EXPECT_EQ(RunMs(40), (std::vector<DWORD>{0xFFFFFFFAu, 4, 14, 24}));
}

TEST_F(TimerTest, FailedCreationReturnsZeroOnce) {
    FailNextSetTimer();
    EXPECT_EQ(SetTimer(window, 0, 1, nullptr), 0u);
    EXPECT_EQ(ActiveTimerCount(), 0);
    EXPECT_NE(SetTimer(window, 0, 1, nullptr), 0u);
}

TEST_F(TimerTest, SettingATimerAgainRestartsIt) {
    SetTimer(window, 3, 50, nullptr);
    // The first due time, 1050, is dropped at 1040 and replaced by 1040 + 50 = 1090. The same
    // window and identifier mean one timer, not two.
    AdvanceVirtualTick(40);
    EXPECT_EQ(SetTimer(window, 3, 50, nullptr), 3u);
    EXPECT_EQ(ActiveTimerCount(), 1);
    EXPECT_EQ(RunMs(60), (std::vector<DWORD>{1090}));
}

namespace {
HWND KillingWindow = nullptr;
LRESULT KillOnTimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        LoggingProc(window, message, wParam, lParam);
        DestroyWindow(KillingWindow); // takes the other window's due timer with it
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

TEST_F(TimerTest, TimersKilledDuringDeliveryDoNotFire) {
    HWND first = CreateEmuWindow(nullptr, RECT{0, 0, 1, 1}, KillOnTimerProc);
    KillingWindow = window;
    SetTimer(first, 1, 10, nullptr);
    SetTimer(window, 1, 10, nullptr);
    // Both timers are due at 1010; the first one's procedure destroys the second's window, so only
    // one is delivered.
    AdvanceVirtualTick(10);
    EXPECT_EQ(DeliverDueTimers(), 1);
    const std::vector<LoggedMessage> expected{{first, WM_TIMER, 1}};
    EXPECT_EQ(LoggedOnly(WM_TIMER), expected);
}
