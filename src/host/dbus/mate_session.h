// What MATE's screen saver (org.mate.ScreenSaver on the session bus) says of the session, for the
// idle watcher on X11: the programs that inhibit it (GetInhibitors) and whether it is active, its
// lock included (GetActive).
#pragma once

#include "idle/idle_watch.h"

#include <memory>

namespace vorla::host::dbus {

// Null when there is no session bus or no org.mate.ScreenSaver on it.
std::unique_ptr<idle::SessionState> ConnectMateSession();

} // namespace vorla::host::dbus
