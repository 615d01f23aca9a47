// The idle watcher's logic: when `vorla --idle` starts the saver and when it watches again. It makes
// no system calls: the desktop comes in through two small interfaces, the saver through a third, and
// time as milliseconds of a monotonic clock, so that tests drive it on a virtual clock.
#pragma once

#include <cstdint>
#include <optional>

namespace vorla::idle {

using Millis = int64_t; // a time on a monotonic clock, or a span, in milliseconds

// What the desktop says about the user's input. A desktop answers with the watcher's Idle and Active
// calls (see IdleDesktop in watcher.h for how they reach it).
class IdleSource {
  public:
    virtual ~IdleSource() = default;
    // Report Idle once, when the user has been idle for span, counted from now at the earliest. A
    // watch given before is dropped.
    virtual void WatchIdle(Millis span) = 0;
    // Report Active once, at the user's next input.
    virtual void WatchActive() = 0;
};

// What keeps the saver from starting over an idle session.
class SessionState {
  public:
    virtual ~SessionState() = default;
    // A program holds idleness off (a video playing, a presentation).
    virtual bool Inhibited() = 0;
    // The session is locked: a saver started now would cover the locker's prompt.
    virtual bool Locked() = 0;
};

class SaverStarter {
  public:
    virtual ~SaverStarter() = default;
    // Starts the saver; false when it could not be started (the starter has said why).
    virtual bool Start() = 0;
};

enum class WatchState {
    Armed,     // waiting for the idle watch
    Running,   // the saver runs; the watch is armed again when it ends
    Inhibited, // idle, but an inhibitor holds; asked again every InhibitorPoll
    Settling,  // the inhibitor ended: idle for another delay before the saver starts (an inhibitor
               // held again meanwhile is Inhibited again)
    Waiting,   // idle but locked (or the saver would not start): waiting for input to arm again
};

// An idle watch fires once per idle stretch. After the saver ends the watch is armed again; an
// inhibitor held when the user became idle is asked again every second, and once it ends the saver
// starts only after the user stays idle for another delay; over a locked session it never starts, and
// the next input arms the watch again.
class IdleWatch {
  public:
    static constexpr Millis InhibitorPoll = 1000;

    IdleWatch(Millis delay, IdleSource& source, SessionState& session, SaverStarter& saver);

    void Begin(Millis now);      // arms the first watch
    void Idle(Millis now);       // the desktop reports the idle watch's span reached
    void Active(Millis now);     // the desktop reports input after WatchActive
    void SaverEnded(Millis now); // the saver's process ended
    void Tick(Millis now);       // the time NextTick named has come (calls at other times do no harm)

    // When Tick is due next; nullopt: only the desktop or the saver moves the watch on.
    std::optional<Millis> NextTick() const;
    WatchState State() const { return state_; }

  private:
    void Arm();
    void StartUnlessHeld(Millis now);

    Millis delay_;
    IdleSource& source_;
    SessionState& session_;
    SaverStarter& saver_;
    WatchState state_ = WatchState::Armed;
    Millis poll_ = 0;  // Inhibited, Settling: when the inhibitors are asked next
    Millis start_ = 0; // Settling: when the saver starts unless held again
};

} // namespace vorla::idle
