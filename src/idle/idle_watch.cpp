/*
 * A state machine that decides when the saver starts. Begin arms the idle watch; Idle then leads
 * to StartUnlessHeld, which starts the saver or moves to Waiting or Inhibited. Tick moves
 * Inhibited and Settling on, and the caller has to call it by the time NextTick gives. Active and
 * SaverEnded lead back to Arm.
 */
#include "idle/idle_watch.h"

#include <algorithm>

namespace vorla::idle {

IdleWatch::IdleWatch(Millis delay, IdleSource& source, SessionState& session, SaverStarter& saver)
    : delay_(delay), source_(source), session_(session), saver_(saver) {}

void IdleWatch::Arm() {
    state_ = WatchState::Armed;
    source_.WatchIdle(delay_);
}

void IdleWatch::Begin(Millis) {
    Arm();
}

// The user is idle: start the saver unless the session is locked or an inhibitor holds.
void IdleWatch::StartUnlessHeld(Millis now) {
    if (session_.Locked()) {
        state_ = WatchState::Waiting;
        source_.WatchActive();
        return;
    }
    if (session_.Inhibited()) {
        state_ = WatchState::Inhibited;
        poll_ = now + InhibitorPoll;
        source_.WatchActive();
        return;
    }
    if (saver_.Start()) {
        state_ = WatchState::Running;
        return;
    }
    state_ = WatchState::Waiting; // tried again after the next input and idle stretch
    source_.WatchActive();
}

void IdleWatch::Idle(Millis now) {
    // A report arriving in another state is stale and dropped, so the saver is not started twice.
    if (state_ == WatchState::Armed) StartUnlessHeld(now);
}

void IdleWatch::Active(Millis) {
    // Input while Running is ignored: only SaverEnded arms the watch again then.
    if (state_ == WatchState::Inhibited || state_ == WatchState::Settling || state_ == WatchState::Waiting)
        Arm();
}

void IdleWatch::SaverEnded(Millis) {
    if (state_ == WatchState::Running) Arm();
}

void IdleWatch::Tick(Millis now) {
    if (state_ == WatchState::Inhibited && now >= poll_) {
        if (session_.Inhibited()) {
            poll_ = now + InhibitorPoll;
        } else {
            state_ = WatchState::Settling;
            poll_ = now + InhibitorPoll;
            // With a delay of 5000, an inhibitor found gone at 20000 gives polls from 21000 on and
            // a start at 25000.
            start_ = now + delay_;
        }
    } else if (state_ == WatchState::Settling && now >= std::min(poll_, start_)) {
        if (now >= start_) {
            // Lock and inhibitors are asked once more here, since either may have changed after
            // the last poll.
            StartUnlessHeld(now);
        } else if (session_.Inhibited()) {
            state_ = WatchState::Inhibited; // held again: the delay counts from its next end
            poll_ = now + InhibitorPoll;
        } else {
            poll_ = now + InhibitorPoll;
        }
    }
}

std::optional<Millis> IdleWatch::NextTick() const {
    if (state_ == WatchState::Inhibited) return poll_;
    if (state_ == WatchState::Settling) return std::min(poll_, start_);
    return std::nullopt;
}

} // namespace vorla::idle
