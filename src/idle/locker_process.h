// Whether a screen locker of the wlroots family locks this session: swaylock draws its prompt with
// input inhibited, and the saver's overlay started over it would hide the prompt.
#pragma once

#include "idle/idle_watch.h"

#include <functional>
#include <string>

namespace vorla::idle {

// Whether the Wayland display a process connects to (its WAYLAND_DISPLAY, or "wayland-0" where it
// has none, and its XDG_RUNTIME_DIR) is this session's.
using OfThisSession = std::function<bool(const std::string& waylandDisplay, const std::string& runtimeDir)>;

// Whether /proc (procRoot) holds a process of user uid named "swaylock" whose environment puts it
// on this session's display. One whose environment cannot be read counts: it may be this session's.
bool LockerRuns(const std::string& procRoot, unsigned uid, const OfThisSession& ofThisSession);

// Locked while swaylock runs on this session's display (a locker of the same user in another
// session, on another seat or a nested compositor, locks that one); Wayland compositors honour the
// inhibitors themselves.
class WlrootsLockerState : public SessionState {
  public:
    explicit WlrootsLockerState(OfThisSession ofThisSession) : ofThisSession_(std::move(ofThisSession)) {}
    bool Inhibited() override { return false; }
    bool Locked() override;

  private:
    OfThisSession ofThisSession_;
};

} // namespace vorla::idle
