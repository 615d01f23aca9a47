// The idle watcher's process: the wait on the desktop's connection, the saver's end and the signals,
// and the IdleWatch that decides. One desktop connection (a thin IdleDesktop) per run.
#pragma once

#include "idle/idle_watch.h"

#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace vorla::idle {

// What a desktop reported in one Dispatch.
struct IdleEvents {
    bool idle = false;   // the span of the last WatchIdle has been reached
    bool active = false; // input after WatchActive
};

// A desktop's idle notifications on one connection.
class IdleDesktop : public IdleSource {
  public:
    // How the watcher names it: "ext-idle-notify-v1 (Wayland)".
    virtual std::string Name() const = 0;
    // Handles what has already arrived and returns the descriptor to wait on and its poll events.
    virtual pollfd PrepareWait() = 0;
    // Whether something handled already waits for Dispatch to report it (then the wait is skipped).
    virtual bool Pending() const = 0;
    // When Dispatch must run even though nothing arrived (a desktop that is asked, not told);
    // nullopt: only when something arrives.
    virtual std::optional<Millis> NextCheck(Millis) const { return std::nullopt; }
    // After the wait (revents: PrepareWait's descriptor's, 0 when the wait timed out): what the
    // desktop reported. False when the connection is lost; *why then says how, as one phrase.
    virtual bool Dispatch(Millis now, short revents, IdleEvents& events, std::string& why) = 0;
};

// A session state that holds nothing off: where no inhibitor or lock can be seen.
class NoSessionState : public SessionState {
  public:
    bool Inhibited() override { return false; }
    bool Locked() override { return false; }
};

Millis MonotonicMillis();

// Watches until a signal ends the watcher (SIGTERM, SIGINT, SIGHUP: a running saver gets SIGTERM
// first and the watcher then ends by the same signal, 128+N) or the desktop's connection is lost
// (one line; the saver is ended; the result is 2). saverArgs: the saver's arguments ("-s", ...).
int RunWatcher(IdleDesktop& desktop, SessionState& session, Millis delay, std::vector<std::string> saverArgs);

} // namespace vorla::idle
