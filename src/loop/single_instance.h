// One of a kind per desktop session: a lock that the process holds as long as it lives (the system
// drops it when the process ends, however it ends), on a file in a directory only the user owns.
#pragma once

#include <string>

namespace vorla::loop {

enum class SessionLock {
    Held,        // this process holds it now
    HeldByOther, // another process holds it
    Unavailable, // the lock cannot be taken at all
};

// Takes the lock of kind ("wallpaper", "idle": what is one per session) in session (a name from
// session_name.h) for the rest of the process's life. The file is <dir>/vorla-<kind>-<session>.lock
// ('/' in a name stands as '_'), where <dir> is $XDG_RUNTIME_DIR, else $XDG_CACHE_HOME/vorla or
// ~/.cache/vorla (made 0700; there the machine's name joins the file's, as a home may be shared
// between machines). The directory must be the user's and writable by nobody else; the file is
// opened without following a link and never written.
//
// The lock is a POSIX record lock, which a forked child does not inherit. HeldByOther: *holder is
// the holder's process id as the system reports it (empty when the holder lives where this process
// cannot see its id); Unavailable: *holder says why the lock cannot be taken.
SessionLock HoldSessionLock(const std::string& kind, const std::string& session, std::string* holder);

} // namespace vorla::loop
