// While nobody sees the window the host delivers the saver's timers in batches on the virtual clock:
// the picture and the palette are then exactly where timely deliveries would have left them, and a
// gap too long to replay (a stopped process) fires the timer once.
#include "host/sdl/timer_catch_up.h"
#include "saver_proc/saver_fixture.h"

#include <cstring>

namespace {

class TimerCatchUp : public SaverFixture {
  protected:
    struct Outcome {
        std::vector<uint8_t> frame;
        std::vector<uint8_t> palette; // the system palette's bytes
        int messages = 0;
    };

    // Starts the saver and runs it for ms of virtual time: timers delivered as they fall due (batchMs
    // 0, the clock stepping a millisecond at a time) or caught up every batchMs.
    Outcome Run(int ms, int batchMs) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        StartUp(320, 200);
        Outcome outcome;
        DWORD lastWake = GetTickCount();
        for (int t = 0; t < ms; t += batchMs == 0 ? 1 : batchMs) {
            if (batchMs == 0) {
                AdvanceVirtualTick(1);
                outcome.messages += DeliverDueTimers();
            } else {
                AdvanceVirtualTick(static_cast<DWORD>(batchMs));
                outcome.messages += vorla::host::DeliverTimersCaughtUp(lastWake);
                lastWake = GetTickCount();
            }
        }
        EXPECT_TRUE(IsVirtualClock());
        outcome.frame = Frame();
        const ScreenView view = ViewScreen();
        outcome.palette.resize(256 * sizeof(PALETTEENTRY));
        std::memcpy(outcome.palette.data(), view.systemPalette, outcome.palette.size());
        return outcome;
    }
};

TEST_F(TimerCatchUp, BatchesLeaveThePictureWhereTimelyTimersWould) {
    const Outcome timely = Run(3000, 0);
    EXPECT_EQ(timely.messages, 300); // the 1 ms timer fires every 10 ms
    ASSERT_FALSE(AllBlack(timely.frame));
    for (int batch : {100, 250, 1000}) {
        const Outcome batched = Run(3000, batch);
        EXPECT_EQ(batched.messages, timely.messages) << "batches of " << batch << " ms";
        EXPECT_TRUE(batched.frame == timely.frame) << "batches of " << batch << " ms";
        EXPECT_TRUE(batched.palette == timely.palette) << "batches of " << batch << " ms";
    }
    // Beyond what is replayed: one message per gap, and the animation falls behind.
    const Outcome stopped = Run(3000, 1500);
    EXPECT_EQ(stopped.messages, 2);
    EXPECT_FALSE(stopped.frame == timely.frame && stopped.palette == timely.palette);
}

} // namespace
