/*
 * Checks when WM_TIMER messages arrive by moving a virtual clock, so no test waits for real time.
 * The clock stands at 1000 when a test starts, and the expected ticks count from there. Advancing
 * the clock delivers nothing by itself: a test moves the tick and then calls DeliverDueTimers, or
 * DeliverTimersDueAt for one exact tick. Windows that use LoggingProc record what they receive,
 * and the tests compare that log with the ticks and counts.
 */
#include "user_fixture.h"

using namespace vorla::emu;

namespace {

class TimerTest : public UserTest {
  protected:
    HWND window = nullptr;
    // The base set-up has to run before a window can be made. The log is cleared afterwards so
    // that messages from the creation do not count.
    void SetUp() override {
        UserTest::SetUp();
        window = CreateEmuWindow(nullptr, RECT{0, 0, 640, 480}, LoggingProc);
        MessageLog().clear();
    }
    // Runs the clock 1 ms at a time and returns the ticks at which WM_TIMER arrived.
    std::vector<DWORD> RunMs(int ms) {
        std::vector<DWORD> fired;
        for (int i = 0; i < ms; ++i) {
            AdvanceVirtualTick(1);
            // Adds the tick once per message delivered, so two timers firing in the same
            // millisecond would show it twice.
            for (int n = DeliverDueTimers(); n > 0; --n) fired.push_back(GetTickCount());
        }
        return fired;
    }
};

} // namespace

// A period below 10 ms is raised to 10. From 1000, 35 steps reach 1035, which covers 1010, 1020
// and 1030. The returned identifier is nonzero even though 0 was asked for, while the message
// still carries 0.
TEST_F(TimerTest, OneMillisecondTimerFiresEveryTenMilliseconds) {
    const UINT_PTR id = SetTimer(window, 0, 1, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ActiveTimerCount(), 1);
    DWORD due = 0;
    ASSERT_TRUE(NextTimerDue(&due));
    EXPECT_EQ(due, 1010u);
    EXPECT_EQ(RunMs(35), (std::vector<DWORD>{1010, 1020, 1030}));
    const auto timers = LoggedOnly(WM_TIMER);
    ASSERT_EQ(timers.size(), 3u);
    EXPECT_EQ(timers[0].window, window);
    EXPECT_EQ(timers[0].wParam, 0u); // the identifier asked for
}

// At 1095 nine periods have passed, yet one message arrives. The next period counts from the late
// delivery, giving 1105, not from the old rhythm, which would give 1100.
TEST_F(TimerTest, LateTimerFiresOnceAndCountsItsNextPeriodFromThen) {
    SetTimer(window, 7, 10, nullptr);
    AdvanceVirtualTick(95);
    EXPECT_EQ(DeliverDueTimers(), 1);
    EXPECT_EQ(DeliverDueTimers(), 0);
    DWORD due = 0;
    ASSERT_TRUE(NextTimerDue(&due));
    EXPECT_EQ(due, 1105u);
    EXPECT_EQ(RunMs(20), (std::vector<DWORD>{1105, 1115}));
}

TEST_F(TimerTest, KillTimerStopsItByTheValueSetTimerReturned) {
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

// Tick sums wrap at 32 bits: 0xFFFFFFF0 + 10 is 0xFFFFFFFA, and 10 more is 4.
TEST_F(TimerTest, KeepsFiringAcrossTheTickWrap) {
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

// Setting the same identifier at 1040 replaces the first timer, so it fires at 1090 and not at
// 1050.
TEST_F(TimerTest, SettingATimerAgainRestartsIt) {
    SetTimer(window, 3, 50, nullptr);
    AdvanceVirtualTick(40);
    EXPECT_EQ(SetTimer(window, 3, 50, nullptr), 3u);
    EXPECT_EQ(ActiveTimerCount(), 1);
    EXPECT_EQ(RunMs(60), (std::vector<DWORD>{1090}));
}

namespace {
HWND KillingWindow = nullptr;
// Logs before destroying, so the log shows which timer did the killing.
LRESULT KillOnTimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        LoggingProc(window, message, wParam, lParam);
        DestroyWindow(KillingWindow); // takes the other window's due timer with it
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

// Both timers are due at 1010 and the one created first goes first. Its handler destroys the other
// window, so delivery must notice the loss in the middle of the round and report 1.
TEST_F(TimerTest, TimersKilledDuringDeliveryDoNotFire) {
    HWND first = CreateEmuWindow(nullptr, RECT{0, 0, 1, 1}, KillOnTimerProc);
    KillingWindow = window;
    SetTimer(first, 1, 10, nullptr);
    SetTimer(window, 1, 10, nullptr);
    AdvanceVirtualTick(10);
    EXPECT_EQ(DeliverDueTimers(), 1);
    const std::vector<LoggedMessage> expected{{first, WM_TIMER, 1}};
    EXPECT_EQ(LoggedOnly(WM_TIMER), expected);
}

// ---- the saver loop's delivery ----

TEST_F(TimerTest, AFixedPeriodIsEveryTimersPeriodWhateverItsSize) {
    // The periods lie below the 10 ms minimum, above it, and at half a turn of the count or more,
    // where a signed comparison would take the due tick for the past. With 4000000000 the ticks
    // are 4000001000, then 3705033704 and 3410066408 after wrapping.
    for (const DWORD period : {DWORD{1}, DWORD{5}, DWORD{10}, DWORD{49}, DWORD{0x80000000u}, DWORD{4000000000u}}) {
        ResetUser();
        window = CreateEmuWindow(nullptr, RECT{0, 0, 640, 480}, LoggingProc);
        SetVirtualTick(1000);
        SetFixedTimerPeriod(period);
        SetTimer(window, 0, 1, nullptr); // the saver's request
        DWORD due = 0;
        for (DWORD k = 1; k <= 3; ++k) {
            ASSERT_TRUE(NextTimerDueAfter(GetTickCount(), &due));
            EXPECT_EQ(due, 1000 + k * period) << period;
            SetVirtualTick(due);
            EXPECT_EQ(DeliverTimersDueAt(due), 1) << period;
        }
    }
    // The reset of the user module ends it: the 10 ms minimum again.
    ResetUser();
    window = CreateEmuWindow(nullptr, RECT{0, 0, 640, 480}, LoggingProc);
    SetVirtualTick(1000);
    SetTimer(window, 0, 1, nullptr);
    DWORD due = 0;
    ASSERT_TRUE(NextTimerDueAfter(1000, &due));
    EXPECT_EQ(due, 1010u);
}

// Timer 2 fires at 1010 and is armed again for 1020, where it joins timers 1 and 3. The order
// there is that of creation, 1, 2, 3, not that of arming. At 1025 nothing is due exactly then.
TEST_F(TimerTest, DeliveryAtATickTakesOnlyTheTimersDueThenInCreationOrder) {
    SetTimer(window, 1, 20, nullptr);
    SetTimer(window, 2, 10, nullptr);
    SetTimer(window, 3, 20, nullptr);
    SetVirtualTick(1010);
    EXPECT_EQ(DeliverTimersDueAt(1010), 1);
    SetVirtualTick(1020);
    EXPECT_EQ(DeliverTimersDueAt(1020), 3);
    EXPECT_EQ(DeliverTimersDueAt(1025), 0);
    const std::vector<LoggedMessage> expected{
        {window, WM_TIMER, 2}, {window, WM_TIMER, 1}, {window, WM_TIMER, 2}, {window, WM_TIMER, 3}};
    EXPECT_EQ(LoggedOnly(WM_TIMER), expected);
    DWORD due = 0;
    ASSERT_TRUE(NextTimerDueAfter(1020, &due));
    EXPECT_EQ(due, 1030u); // each re-armed a period after the tick it was delivered at
}

// The search starts strictly after the given tick, so a timer due at that very tick is a whole
// turn away and the other one is found first. No timer is delivered here, so both due ticks stay
// fixed between the queries.
TEST_F(TimerTest, TheNextDueTickCountsForwardAcrossTheWrap) {
    EXPECT_FALSE(NextTimerDueAfter(0, nullptr));
    SetVirtualTick(0xFFFFFFF0u);
    SetTimer(window, 1, 30, nullptr); // due at 14
    SetTimer(window, 2, 10, nullptr); // due at 0xFFFFFFFA
    DWORD due = 0;
    ASSERT_TRUE(NextTimerDueAfter(0xFFFFFFF0u, &due));
    EXPECT_EQ(due, 0xFFFFFFFAu);
    ASSERT_TRUE(NextTimerDueAfter(0xFFFFFFFAu, &due));
    EXPECT_EQ(due, 14u);
    ASSERT_TRUE(NextTimerDueAfter(14, &due));
    EXPECT_EQ(due, 0xFFFFFFFAu); // nothing else is due within a whole turn of the count
}
