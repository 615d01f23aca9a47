// The one saver loop of every host off Windows (SDL/X11, Wayland, the browser page) and of the
// deterministic renderer. It is a step function: given the clock's now, Step delivers every timer
// that fell due since the last delivery, each at the tick it fell due (the platform's tick count
// reads that tick while the timer's message runs), then presents what changed when a frame is due
// and the picture can be seen, and says when it wants to be stepped again.
//
// The loop owns the tick source the platform reads. Live, the tick count follows the loop's clock
// source (by default the monotonic clock) between deliveries; in the deterministic form it is the
// virtual clock, which Step leaves at now. No host sets the clock; none keeps catch-up or pacing of
// its own. A host supplies only its wait for input (or the browser's timers), its presenting
// (PresentFrame) and whether the picture can be seen (SetVisible; for a host whose surface asks for
// frames, as Wayland's frame callbacks do, also FrameReady).
//
//   Timers that fell behind by at most MaxCatchUpMs are replayed, one message per missed period,
//   each at its own due tick; a timer later than that (the process was stopped or starved) fires
//   once, at now, as a late timer does on the platform.
//   While the picture cannot be seen, timers are delivered in batches at least HiddenTimerBatchMs
//   apart (each message still at its own tick), so a hidden saver wakes ten times a second; what
//   changed accumulates, and when the picture is seen again one fresh frame shows all of it.
//   While it can be seen, presents are at least a frame interval apart (and, with frame callbacks,
//   only when the surface is ready); the next wake asks for timers at most once a frame.
//
// The deterministic form (vorla-render, the page's deterministic mode) runs the same Step on the
// virtual clock: its start-up sets the platform's timer period to the run's M (emu::
// SetFixedTimerPeriod) so that the saver's SetTimer asks for a timer of exactly M ms, and stepping to
// T0 + k*M delivers timer message k at that tick, for every M from 1 up (ticks wrap mod 2^32).
//
// The browser page drives the live form through page_bridge.cpp's vorla_live_step(nowMs, visible),
// which returns the milliseconds until it wants to be called again.
#pragma once

#include "platform/emu/gdi.h"
#include "platform/emu/win32_types.h"

#include <cstdint>
#include <functional>

namespace vorla::loop {

// Milliseconds of the 32-bit tick count; wraps every 49.7 days.
using ClockSource = std::function<DWORD()>;

// Missed periods of a timer later than this are not replayed.
constexpr DWORD MaxCatchUpMs = 1000;
// While the picture cannot be seen, deliveries are at least this far apart.
constexpr DWORD HiddenTimerBatchMs = 100;
// The frame interval until the host says its display's.
constexpr DWORD DefaultFrameMs = 16;

// Shows the emulated display on the host's surface; changes says what changed since the last
// present (empty when the host asked for a redraw with nothing new).
using PresentFrame = std::function<void(const emu::ScreenChanges& changes)>;

enum class LoopClock {
    Live,    // the platform's tick count reads the clock source between deliveries
    Virtual, // the platform's virtual clock; Step(now) leaves it at now
};

// What a step did and when the loop wants the next one.
struct StepResult {
    int delivered = 0;      // WM_TIMER messages delivered
    bool presented = false; // PresentFrame ran
    bool wakes = false;     // false: no timer runs and nothing waits to be shown
    DWORD wakeAt = 0;       // the tick of the next step, when wakes
};

class SaverLoop {
  public:
    // Live: clock is the tick source (empty: the monotonic clock).
    explicit SaverLoop(ClockSource clock = {});
    // Virtual: the platform's virtual clock, which reads start (as it does before the start-up).
    static SaverLoop Virtual(DWORD start);

    // Makes the loop's clock the one the platform reads (live: the clock source; virtual: the
    // virtual clock, set to start), and counts from its now. Once, before anything else of the loop.
    void TakeClock();

    LoopClock Clock() const { return clock_; }
    // The clock's now: the clock source live, the virtual clock's reading otherwise.
    DWORD Now() const;

    // ---- what the host tells ----
    // Without a presenter (the renderer, the page) the loop leaves the display's changes to the host.
    void SetPresenter(PresentFrame present);
    // The display's frame interval (1 ms at least).
    void SetFrameInterval(DWORD ms);
    // Whether the picture can be seen. Becoming visible again asks for one fresh frame at once.
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    // Timers run only once the host started the saver (its first erase-background request); before
    // that a step delivers nothing. Each timer is then delivered from its own due tick on.
    void StartTimers();
    // Presents wait for FrameReady (a frame callback) once this is on.
    void SetFrameCallbacks(bool on);
    // The surface takes a frame now (one present).
    void FrameReady();
    // The next present shows the picture even with nothing new (an overlay changed).
    void RequestRedraw();
    // The whole picture again, at the next step, without waiting for the frame interval (the window
    // was uncovered, the process continued).
    void RequestFreshFrame();
    // Forgets what changed (the display was made anew: the next present is a whole one anyway).
    void DiscardChanges();

    // ---- driving ----
    // Delivers the due timers as above (with every message posted meanwhile), then presents when
    // due and seen. now is the clock's now (live: as the clock source read it).
    StepResult Step(DWORD now);
    StepResult Step(); // Step(Now())
    // Presents the picture now, if it can be seen, whatever the frame interval says (after a resize,
    // the teardown's black window); with frame callbacks, still only when the surface is ready.
    bool PresentNow();
    // Milliseconds from now until result.wakeAt (0 when due), at most cap.
    static DWORD WaitMs(const StepResult& result, DWORD now, DWORD cap);

  private:
    SaverLoop(LoopClock clock, ClockSource source, DWORD start);
    int DeliverDue(DWORD now);
    void Collect();
    bool PresentIfDue(DWORD now, bool force);
    StepResult Next(DWORD now, int delivered, bool presented) const;

    LoopClock clock_ = LoopClock::Live;
    ClockSource source_;
    DWORD start_ = 0; // the virtual clock's start
    PresentFrame present_;
    DWORD frameMs_ = DefaultFrameMs;
    bool visible_ = true;
    bool started_ = false;
    bool frameCallbacks_ = false;
    bool frameReady_ = true;
    bool redraw_ = true;
    bool fresh_ = false;
    emu::ScreenChanges pending_;
    DWORD deliveredThrough_ = 0; // every timer due up to this tick was delivered
    DWORD lastDelivery_ = 0;     // the step that last delivered (batches count from it)
    DWORD nextPresent_ = 0;
};

} // namespace vorla::loop
