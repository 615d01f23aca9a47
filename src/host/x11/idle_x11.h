// The idle watcher's X11 desktop: the X server's count of the time since the user's last input
// (the MIT-SCREEN-SAVER extension's XScreenSaverQueryInfo), asked as the watch needs it. It sees no
// inhibitors: programs tell those to a screen saver daemon, not to the X server.
#pragma once

#include "idle/watcher.h"

#include <memory>
#include <string>

namespace vorla::host::x11 {

// Opens $DISPLAY. Null with *why set (one phrase) when it cannot be opened or lacks the extension.
std::unique_ptr<idle::IdleDesktop> ConnectX11Idle(std::string* why);

} // namespace vorla::host::x11
