#include "loop/saver_loop.h"

#include "base/ticks.h"
#include "platform/emu/kernel.h"
#include "platform/emu/user.h"

#include <algorithm>
#include <utility>

namespace vorla::loop {
namespace {

// Forward distance from a to b on the wrapping count.
constexpr DWORD Ahead(DWORD from, DWORD to) {
    return to - from;
}

} // namespace

SaverLoop::SaverLoop(ClockSource clock) : SaverLoop(LoopClock::Live, std::move(clock), 0) {}

SaverLoop SaverLoop::Virtual(DWORD start) {
    return SaverLoop(LoopClock::Virtual, {}, start);
}

SaverLoop::SaverLoop(LoopClock clock, ClockSource source, DWORD start)
    : clock_(clock), source_(std::move(source)), start_(start) {}

void SaverLoop::TakeClock() {
    if (clock_ == LoopClock::Live) {
        emu::SetRealClockSource(source_);
        emu::UseRealClock();
    } else {
        emu::UseVirtualClock(start_);
    }
    deliveredThrough_ = Now();
    lastDelivery_ = deliveredThrough_;
    nextPresent_ = deliveredThrough_;
}

DWORD SaverLoop::Now() const {
    // Live, the platform reads the clock source between deliveries; virtual, the clock as last set.
    return emu::GetTickCount();
}

void SaverLoop::SetPresenter(PresentFrame present) {
    present_ = std::move(present);
}

void SaverLoop::SetFrameInterval(DWORD ms) {
    frameMs_ = std::max<DWORD>(ms, 1);
}

void SaverLoop::SetVisible(bool visible) {
    if (visible && !visible_) fresh_ = true;
    visible_ = visible;
}

void SaverLoop::StartTimers() {
    started_ = true;
}

void SaverLoop::SetFrameCallbacks(bool on) {
    frameCallbacks_ = on;
    frameReady_ = !on;
}

void SaverLoop::FrameReady() {
    frameReady_ = true;
}

void SaverLoop::RequestRedraw() {
    redraw_ = true;
}

void SaverLoop::RequestFreshFrame() {
    fresh_ = true;
}

void SaverLoop::DiscardChanges() {
    emu::TakeScreenChanges();
    pending_ = emu::ScreenChanges{};
}

// Every timer due in (deliveredThrough_, now] is delivered at its own tick, in the order of those
// ticks; one later than MaxCatchUpMs makes every due timer fire once, at now.
int SaverLoop::DeliverDue(DWORD now) {
    int delivered = 0;
    DWORD due = 0;
    if (emu::NextTimerDueAfter(deliveredThrough_, &due) &&
        Ahead(deliveredThrough_, due) <= Ahead(deliveredThrough_, now) && Ahead(due, now) > MaxCatchUpMs) {
        emu::SetVirtualTick(now);
        delivered = emu::DeliverDueTimers();
    } else {
        while (emu::NextTimerDueAfter(deliveredThrough_, &due) &&
               Ahead(deliveredThrough_, due) <= Ahead(deliveredThrough_, now)) {
            emu::SetVirtualTick(due);
            delivered += emu::DeliverTimersDueAt(due);
            deliveredThrough_ = due;
        }
    }
    deliveredThrough_ = now;
    if (clock_ == LoopClock::Live)
        emu::UseRealClock();
    else
        emu::SetVirtualTick(now);
    return delivered;
}

void SaverLoop::Collect() {
    emu::MergeChanges(pending_, emu::TakeScreenChanges());
}

bool SaverLoop::PresentIfDue(DWORD now, bool force) {
    // Without a presenter the display's changes stay for the host to take.
    if (!present_) return false;
    Collect();
    // Nobody would see it: what changed waits for the picture to be seen again.
    if (!visible_) return false;
    if (frameCallbacks_ && !frameReady_) return false;
    if (fresh_) {
        fresh_ = false;
        redraw_ = true;
        force = true;
    }
    if (!pending_.any() && !redraw_) return false;
    if (!force && TickBefore(now, nextPresent_)) return false;
    const emu::ScreenChanges changes = pending_;
    pending_ = emu::ScreenChanges{};
    redraw_ = false;
    nextPresent_ = now + frameMs_;
    if (frameCallbacks_) frameReady_ = false;
    present_(changes); // may ask for a redraw (an overlay that changed)
    return true;
}

StepResult SaverLoop::Step() {
    return Step(Now());
}

StepResult SaverLoop::Step(DWORD now) {
    // Live, a clock read before the last delivery (a stale now) delivers nothing again. The virtual
    // clock only goes forward, by any step below 2^32 ms (the renderer's M may be above 2^31).
    if (clock_ == LoopClock::Live && TickBefore(now, deliveredThrough_)) now = deliveredThrough_;
    int delivered = 0;
    if (!started_) {
        if (emu::ActiveTimerCount() == 0) deliveredThrough_ = now;
    } else if (visible_ || Ahead(lastDelivery_, now) >= HiddenTimerBatchMs) {
        delivered = DeliverDue(now);
        lastDelivery_ = now;
        emu::DispatchPostedMessages();
    }
    if (clock_ == LoopClock::Virtual) emu::SetVirtualTick(now);
    const bool presented = PresentIfDue(now, false);
    return Next(now, delivered, presented);
}

bool SaverLoop::PresentNow() {
    redraw_ = true;
    return PresentIfDue(Now(), true);
}

StepResult SaverLoop::Next(DWORD now, int delivered, bool presented) const {
    StepResult result;
    result.delivered = delivered;
    result.presented = presented;
    auto wakeBy = [&result, now](DWORD at) {
        if (TickBefore(at, now)) at = now;
        if (!result.wakes || TickBefore(at, result.wakeAt)) result.wakeAt = at;
        result.wakes = true;
    };
    DWORD due = 0;
    if (started_ && emu::NextTimerDueAfter(deliveredThrough_, &due)) {
        // Deliveries come in batches: at most once a frame while seen, less often while not.
        const DWORD batchEnd = lastDelivery_ + (visible_ ? frameMs_ : HiddenTimerBatchMs);
        wakeBy(TickAfter(batchEnd, due) ? batchEnd : due);
    }
    const bool waiting = pending_.any() || redraw_ || fresh_;
    if (present_ && visible_ && waiting && (!frameCallbacks_ || frameReady_))
        wakeBy(fresh_ ? now : nextPresent_);
    return result;
}

DWORD SaverLoop::WaitMs(const StepResult& result, DWORD now, DWORD cap) {
    if (!result.wakes) return cap;
    const int32_t until = TickDifference(result.wakeAt, now);
    if (until <= 0) return 0;
    return std::min(static_cast<DWORD>(until), cap);
}

} // namespace vorla::loop
