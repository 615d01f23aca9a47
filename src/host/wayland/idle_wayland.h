// The idle watcher's Wayland desktops: ext-idle-notify-v1 where the compositor offers it (KDE Plasma,
// newer wlroots compositors), else KDE's org_kde_kwin_idle (sway 1.7). Both honour the compositor's
// idle inhibitors on their own.
#pragma once

#include "idle/watcher.h"

#include <memory>
#include <string>

namespace vorla::host::wayland {

// Connects to $WAYLAND_DISPLAY. Null with *why set (one phrase) when there is no compositor or it
// offers neither protocol.
std::unique_ptr<idle::IdleDesktop> ConnectWaylandIdle(std::string* why);

} // namespace vorla::host::wayland
