// vorla --idle-autostart on|off: the XDG autostart entry that GNOME, KDE Plasma, MATE and Xfce run at
// login, $XDG_CONFIG_HOME/autostart/vorla-idle.desktop (default ~/.config/autostart).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vorla::idle {

constexpr int DefaultIdleSeconds = 300; // --idle-autostart on without --idle

// The entry's path: $XDG_CONFIG_HOME/autostart/vorla-idle.desktop, else $HOME/.config/autostart/...;
// empty when neither is set.
std::string AutostartPath(const char* xdgConfigHome, const char* home);

// The entry that starts `program --idle seconds` with the saver's options args.
std::string AutostartEntry(const std::string& program, int seconds, const std::vector<std::string>& args);

// Writes the entry (making the folder if need be) or removes it; nothing is done when the file already
// is as asked. Returns what was done, as one sentence for the user; throws std::runtime_error with one
// line when it cannot be done.
std::string SetAutostart(const std::string& path, bool on, const std::string& entry);

} // namespace vorla::idle
