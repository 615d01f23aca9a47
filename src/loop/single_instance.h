// One of a kind per desktop session: a lock file in the session's runtime directory that the
// process holds as long as it lives (the system drops it when the process ends, however it ends).
#pragma once

#include <string>

namespace vorla::host {

enum class SessionLock {
    Held,         // this process holds it now
    HeldByOther,  // another process holds it
    Unavailable,  // the lock file cannot be opened at all
};

// Takes the lock named name for the rest of the process's life ($XDG_RUNTIME_DIR/vorla-<name>.lock,
// else in /tmp with the user id in the name; a '/' in name, as in an absolute WAYLAND_DISPLAY,
// stands as '_'). HeldByOther: *holder is the holder's process id as it wrote it (empty when
// unknown); Unavailable: *holder says why the lock could not be taken.
SessionLock HoldSessionLock(const std::string& name, std::string* holder);

} // namespace vorla::host
