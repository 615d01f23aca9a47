// Whether a screen locker of the wlroots family runs as this user: swaylock draws its prompt with
// input inhibited, and the saver's overlay started over it would hide the prompt.
#pragma once

#include "idle/idle_watch.h"

#include <string>

namespace vorla::idle {

// Whether /proc (procRoot) holds a process of user uid whose name is "swaylock".
bool LockerRuns(const std::string& procRoot, unsigned uid);

// Locked while swaylock runs; Wayland compositors honour the inhibitors themselves.
class WlrootsLockerState : public SessionState {
  public:
    bool Inhibited() override { return false; }
    bool Locked() override;
};

} // namespace vorla::idle
