// vorla --idle SECONDS and vorla --idle-autostart on|off: the desktop's idle notifications chosen
// (GNOME's IdleMonitor, else the Wayland compositor's idle protocol, else X11's MIT-SCREEN-SAVER),
// one watcher per session, and the autostart entry.
#pragma once

#include <string>
#include <vector>

namespace vorla::idle {

// Watches until a signal ends it (128+N) or the desktop goes away (2); 2 with one line when nothing
// here tells of idleness or a watcher already runs in this session (session: its name, as the
// wallpaper's lock names it).
int RunIdleMode(int seconds, const std::vector<std::string>& saverArgs, const std::string& session);

// Writes (on) or removes the autostart entry; 0, or 2 with one line.
int RunIdleAutostart(bool on, int seconds, const std::vector<std::string>& saverArgs);

} // namespace vorla::idle
