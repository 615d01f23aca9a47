// The idle watcher on GNOME (Wayland and Xorg): the compositor's org.gnome.Mutter.IdleMonitor on the
// session bus tells of idleness and input; the session manager's IsInhibited(8) of the programs that
// hold idleness off (a video, a presentation); org.gnome.ScreenSaver's GetActive of the lock screen.
#pragma once

#include "idle/watcher.h"

#include <memory>
#include <string>

namespace vorla::host::dbus {

// The desktop and its session state on one connection.
class GnomeIdle : public idle::IdleDesktop, public idle::SessionState {};

// Null with *why set (one phrase) when there is no session bus or no IdleMonitor on it.
std::unique_ptr<GnomeIdle> ConnectGnomeIdle(std::string* why);

} // namespace vorla::host::dbus
