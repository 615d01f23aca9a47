// The saver loop on a scripted clock (live, as the hosts run it) and on the virtual clock (as
// vorla-render runs it): every timer at its own due tick with the tick count reading it, the bound of
// catching up, batches while nobody sees the picture, presents only when seen and paced, and the live
// path giving exactly vorla-render's picture.
#include "loop/saver_loop.h"
#include "saver_proc/saver_fixture.h"
#include "tools/render_capture.h"
#include "tools/render_options.h"
#include "tools/render_run.h"
#include "tools/render_settings.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

using vorla::loop::DefaultFrameMs;
using vorla::loop::HiddenTimerBatchMs;
using vorla::loop::LoopClock;
using vorla::loop::MaxCatchUpMs;
using vorla::loop::SaverLoop;
using vorla::loop::StepResult;

// The saver asks for a 1 ms timer; the platform gives it 10 ms.
constexpr DWORD SaverTimerMs = 10;

struct Delivery {
    UINT_PTR id;
    DWORD tick; // GetTickCount() while the message ran
    DWORD time; // the time the message carried
    bool operator==(const Delivery&) const = default;
};
std::vector<Delivery> Deliveries;

void Record(HWND, UINT, UINT_PTR id, DWORD time) {
    Deliveries.push_back(Delivery{id, GetTickCount(), time});
}

// Irregular steps of 1 to 97 ms, the same every run: a real clock as a busy host sees it.
struct Jitter {
    uint32_t state = 12345;
    DWORD Next() {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 16) % 97;
    }
};

class LoopTest : public SaverFixture {
  protected:
    DWORD clockNow = 0;

    // The live loop on the scripted clock, which reads start until a step moves it.
    vorla::loop::SaverLoop Live(DWORD start) {
        clockNow = start;
        vorla::loop::SaverLoop loop([this] { return clockNow; });
        loop.TakeClock();
        return loop;
    }
    vorla::loop::SaverLoop Make(LoopClock clock, DWORD start) {
        if (clock == LoopClock::Live) return Live(start);
        vorla::loop::SaverLoop loop = vorla::loop::SaverLoop::Virtual(start);
        loop.TakeClock();
        return loop;
    }
    // The clock moves to now and the loop takes a step.
    StepResult StepTo(vorla::loop::SaverLoop& loop, DWORD now) {
        clockNow = now;
        return loop.Step(now);
    }
};

// The platform's clock is the loop's only once the loop takes it, whichever form.
TEST_F(LoopTest, MakingALoopLeavesTheClockAloneUntilItTakesIt) {
    for (const LoopClock clock : {LoopClock::Live, LoopClock::Virtual}) {
        ResetProcess();
        vorla::emu::UseVirtualClock(5);
        vorla::loop::SaverLoop loop = clock == LoopClock::Live
                                          ? vorla::loop::SaverLoop([] { return DWORD{777}; })
                                          : vorla::loop::SaverLoop::Virtual(777);
        EXPECT_EQ(GetTickCount(), 5u);
        loop.TakeClock();
        EXPECT_EQ(GetTickCount(), 777u);
        EXPECT_EQ(loop.Now(), 777u);
    }
}

// ---- timers ----

TEST_F(LoopTest, EachTimerIsDeliveredAtItsDueTickWithTheTickCountReadingIt) {
    const DWORD periods[] = {SaverTimerMs, 25, 40};
    for (const LoopClock clock : {LoopClock::Live, LoopClock::Virtual}) {
        for (const DWORD start : {DWORD{1000}, DWORD{0xFFFFFF00u}}) { // the second wraps
            ResetProcess();
            Deliveries.clear();
            vorla::loop::SaverLoop loop = Make(clock, start);
            std::vector<UINT_PTR> ids;
            ids.push_back(SetTimer(nullptr, 0, 1, Record)); // raised to the 10 ms minimum
            for (size_t i = 1; i < std::size(periods); ++i)
                ids.push_back(SetTimer(nullptr, 0, periods[i], Record));
            loop.StartTimers();
            Jitter jitter;
            DWORD elapsed = 0;
            while (elapsed < 2000) {
                elapsed += jitter.Next();
                StepTo(loop, start + elapsed);
                // Between deliveries the platform reads the clock.
                ASSERT_EQ(GetTickCount(), start + elapsed);
            }
            std::vector<std::tuple<DWORD, size_t>> due; // (ms after start, creation order)
            for (size_t i = 0; i < std::size(periods); ++i)
                for (DWORD t = periods[i]; t <= elapsed; t += periods[i]) due.emplace_back(t, i);
            std::sort(due.begin(), due.end());
            std::vector<Delivery> expected;
            for (const auto& [t, i] : due) expected.push_back(Delivery{ids[i], start + t, start + t});
            EXPECT_EQ(Deliveries, expected)
                << (clock == LoopClock::Live ? "live" : "virtual") << " from " << start;
        }
    }
}

TEST_F(LoopTest, MissedPeriodsAreReplayedUpToTheBoundAndALaterTimerFiresOnce) {
    constexpr DWORD Start = 5000;
    struct Case {
        DWORD gap;
        DWORD messages;
        bool replayed;
    };
    const Case cases[] = {
        {9, 0, true},
        {SaverTimerMs, 1, true},
        {500, 50, true},
        {MaxCatchUpMs + SaverTimerMs, 101, true}, // the first missed tick is just MaxCatchUpMs late
        {MaxCatchUpMs + SaverTimerMs + 1, 1, false},
        {60000, 1, false}, // a stopped process
    };
    for (const Case& c : cases) {
        ResetProcess();
        Deliveries.clear();
        vorla::loop::SaverLoop loop = Live(Start);
        SetTimer(nullptr, 0, 1, Record);
        loop.StartTimers();
        EXPECT_EQ(static_cast<DWORD>(StepTo(loop, Start + c.gap).delivered), c.messages) << c.gap;
        ASSERT_EQ(Deliveries.size(), c.messages) << c.gap;
        for (DWORD k = 1; k <= c.messages; ++k) {
            const DWORD tick = c.replayed ? Start + k * SaverTimerMs : Start + c.gap;
            EXPECT_EQ(Deliveries[k - 1].tick, tick) << c.gap;
        }
        // Afterwards the timer runs on from its last delivery.
        Deliveries.clear();
        const DWORD last =
            c.messages == 0 ? Start : (c.replayed ? Start + c.messages * SaverTimerMs : Start + c.gap);
        StepTo(loop, last + SaverTimerMs);
        ASSERT_EQ(Deliveries.size(), 1u) << c.gap;
        EXPECT_EQ(Deliveries[0].tick, last + SaverTimerMs) << c.gap;
    }
}

TEST_F(LoopTest, UnseenTimersComeInBatchesEachMessageAtItsOwnTick) {
    constexpr DWORD Start = 777;
    for (const bool visible : {false, true}) {
        ResetProcess();
        Deliveries.clear();
        vorla::loop::SaverLoop loop = Live(Start);
        loop.SetVisible(visible);
        SetTimer(nullptr, 0, 1, Record);
        loop.StartTimers();
        std::vector<DWORD> wakesWithMessages;
        for (DWORD t = 1; t <= 1000; ++t) {
            const StepResult step = StepTo(loop, Start + t);
            if (step.delivered == 0) continue;
            wakesWithMessages.push_back(t);
            // The next wake for timers is the next batch: a frame on while seen, further while not.
            ASSERT_TRUE(step.wakes);
            EXPECT_EQ(step.wakeAt, Start + t + (visible ? DefaultFrameMs : HiddenTimerBatchMs));
        }
        const DWORD spacing = visible ? SaverTimerMs : HiddenTimerBatchMs;
        ASSERT_EQ(wakesWithMessages.size(), 1000 / spacing) << visible;
        for (size_t i = 0; i < wakesWithMessages.size(); ++i)
            EXPECT_EQ(wakesWithMessages[i], (i + 1) * spacing) << visible;
        ASSERT_EQ(Deliveries.size(), 100u);
        for (DWORD k = 1; k <= 100; ++k) EXPECT_EQ(Deliveries[k - 1].tick, Start + k * SaverTimerMs);
    }
}

// While the window is unseen its timers come in batches on the loop's clock: the picture and the
// palette are then exactly where timely deliveries would have left them, and a gap too long to
// replay (a stopped process) fires the timer once.
TEST_F(LoopTest, BatchesLeaveThePictureWhereTimelyTimersWould) {
    struct Outcome {
        std::vector<uint8_t> frame;
        std::vector<uint8_t> palette; // the system palette's bytes
        int messages = 0;
    };
    // The saver runs for ms on the live loop, stepped every ms while seen, or every batchMs while not.
    auto run = [this](DWORD ms, DWORD batchMs) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        StartUp(320, 200);
        vorla::loop::SaverLoop loop = Live(StartTick);
        loop.SetVisible(batchMs == 0);
        loop.StartTimers();
        Outcome outcome;
        for (DWORD t = 0; t < ms; t += batchMs == 0 ? 1 : batchMs)
            outcome.messages += StepTo(loop, StartTick + t + (batchMs == 0 ? 1 : batchMs)).delivered;
        outcome.frame = Frame();
        const ScreenView view = ViewScreen();
        outcome.palette.resize(256 * sizeof(PALETTEENTRY));
        std::memcpy(outcome.palette.data(), view.systemPalette, outcome.palette.size());
        return outcome;
    };
    const Outcome timely = run(3000, 0);
    EXPECT_EQ(timely.messages, 300);
    ASSERT_FALSE(AllBlack(timely.frame));
    for (DWORD batch : {DWORD{100}, DWORD{250}, MaxCatchUpMs}) {
        const Outcome batched = run(3000, batch);
        EXPECT_EQ(batched.messages, timely.messages) << "batches of " << batch << " ms";
        EXPECT_TRUE(batched.frame == timely.frame) << "batches of " << batch << " ms";
        EXPECT_TRUE(batched.palette == timely.palette) << "batches of " << batch << " ms";
    }
    const Outcome stopped = run(3000, 1500);
    EXPECT_EQ(stopped.messages, 2);
    EXPECT_FALSE(stopped.frame == timely.frame && stopped.palette == timely.palette);
}

// ---- presents ----

class LoopPresentTest : public LoopTest {
  protected:
    struct Present {
        DWORD tick;
        ScreenChanges changes;
    };
    std::vector<Present> presents;

    // The saver started at StartTick on the live loop, which presents into presents.
    vorla::loop::SaverLoop StartSaver() {
        StartUp(320, 200);
        vorla::loop::SaverLoop loop = Live(StartTick);
        loop.SetPresenter([this](const ScreenChanges& c) { presents.push_back(Present{clockNow, c}); });
        loop.SetFrameInterval(16);
        loop.StartTimers();
        return loop;
    }
};

TEST_F(LoopPresentTest, PresentsArePacedToTheFrameInterval) {
    vorla::loop::SaverLoop loop = StartSaver();
    for (DWORD t = 1; t <= 1000; ++t) StepTo(loop, StartTick + t);
    // The start-up's picture at once, then, while rows are drawn every 10 ms, a present every frame;
    // never two within a frame, and none without something new.
    ASSERT_GE(presents.size(), 30u);
    EXPECT_EQ(presents[0].tick, StartTick + 1);
    EXPECT_EQ(presents[1].tick, StartTick + 17);
    EXPECT_EQ(presents[2].tick, StartTick + 33);
    for (size_t i = 1; i < presents.size(); ++i) {
        EXPECT_GE(presents[i].tick - presents[i - 1].tick, 16u) << i;
        EXPECT_TRUE(presents[i].changes.any()) << i;
    }
}

TEST_F(LoopPresentTest, NothingIsPresentedUnseenAndOneFreshFrameWhenSeenAgain) {
    vorla::loop::SaverLoop loop = StartSaver();
    StepTo(loop, StartTick + 1);
    ASSERT_EQ(presents.size(), 1u);
    presents.clear();
    loop.SetVisible(false);
    for (DWORD t = 2; t <= 2000; ++t) StepTo(loop, StartTick + t);
    EXPECT_TRUE(presents.empty());
    // Seen again a millisecond later, within what pacing would refuse: one present at once, of
    // everything that changed meanwhile.
    loop.SetVisible(true);
    StepTo(loop, StartTick + 2001);
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_TRUE(presents[0].changes.palette);
    EXPECT_LT(presents[0].changes.firstRow, presents[0].changes.lastRow); // rows drawn while unseen
    StepTo(loop, StartTick + 2010); // a message changed the picture, within a frame of that present
    EXPECT_EQ(presents.size(), 1u);
    // A fresh frame asked for (the process continued) comes at once, too.
    loop.RequestFreshFrame();
    StepTo(loop, StartTick + 2011);
    EXPECT_EQ(presents.size(), 2u);
}

TEST_F(LoopPresentTest, WithFrameCallbacksPresentsWaitForTheSurface) {
    vorla::loop::SaverLoop loop = StartSaver();
    loop.SetFrameCallbacks(true);
    for (DWORD t = 1; t <= 500; ++t) StepTo(loop, StartTick + t);
    EXPECT_TRUE(presents.empty());
    for (int frame = 1; frame <= 3; ++frame) {
        loop.FrameReady();
        const DWORD at = StartTick + 500 + static_cast<DWORD>(frame) * 100;
        for (DWORD t = at; t < at + 100; ++t) StepTo(loop, t);
        EXPECT_EQ(presents.size(), static_cast<size_t>(frame)); // one present per frame callback
    }
}

// ---- the live path against vorla-render's protocol ----

struct Picture {
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> colourValues;
    std::vector<uint8_t> animatedEntries;
    bool operator==(const Picture&) const = default;
};

Picture Capture() {
    return Picture{vorla::render::CaptureFrame().rgb, vorla::render::CaptureSystemPalette(),
                   vorla::render::CaptureColourValues(), vorla::render::CaptureAnimatedEntries()};
}

// The loop in live mode on a jittery clock, with the saver's own 10 ms timer, presenting and now and
// then unseen as a host would run it, shows exactly what vorla-render shows after the same number of
// messages with M = 10.
TEST_F(LoopTest, TheLivePathGivesTheRenderersPictureWithTenMillisecondSteps) {
    struct Case {
        DWORD start;
        uint64_t messages;
    };
    const Case cases[] = {{123456, 1}, {123456, 700}, {0xFFFFF000u, 1500}, {42, 3000}};
    for (const Case& c : cases) {
        vorla::render::RenderOptions options;
        options.width = 160;
        options.height = 120;
        options.startTick = c.start;
        options.msPerTimer = SaverTimerMs;
        options.timers = c.messages;
        options.defaults = true;

        ResetProcess();
        HWND rendered = vorla::render::RunRenderMessages(options, nullptr);
        ASSERT_NE(rendered, nullptr);
        const Picture expected = Capture();
        vorla::render::EndRenderRun(rendered);

        ResetProcess();
        vorla::loop::SaverLoop loop = Live(c.start);
        int presents = 0;
        loop.SetPresenter([&presents](const ScreenChanges&) { ++presents; });
        CreateScreen(options.width, options.height, DisplayMode::Palette8);
        SetCursorPosition(0, 0);
        vorla::render::ApplyRenderSettings(options);
        window = CreateEmuWindow(nullptr, RECT{0, 0, options.width, options.height}, ScreenSaverProc);
        ASSERT_NE(window, nullptr);
        SendMessageA(window, WM_ERASEBKGND, 0, 0);
        loop.StartTimers();
        const DWORD end = c.start + static_cast<DWORD>(c.messages * SaverTimerMs);
        Jitter jitter;
        uint64_t delivered = 0;
        DWORD elapsed = 0;
        for (int step = 0; delivered < c.messages; ++step) {
            loop.SetVisible(step % 50 < 40); // unseen a fifth of the time
            const DWORD next = std::min<DWORD>(elapsed + jitter.Next(), end - c.start);
            elapsed = next;
            delivered += static_cast<uint64_t>(StepTo(loop, c.start + elapsed).delivered);
        }
        EXPECT_EQ(delivered, c.messages);
        EXPECT_GT(presents, 0);
        EXPECT_TRUE(Capture() == expected) << "from " << c.start << ", " << c.messages << " messages";
    }
}

} // namespace
