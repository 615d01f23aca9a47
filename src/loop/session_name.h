// The desktop session a process runs in, named by what identifies its server, so that every
// spelling of one display is one name (and one lock, see single_instance.h).
#pragma once

#include <string>

namespace vorla::loop {

// The Wayland compositor that waylandDisplay (WAYLAND_DISPLAY: a socket name within runtimeDir, or
// a full path) names, as libwayland finds its socket: "wayland-<device>-<inode>" of the socket, so
// "wayland-1", "./wayland-1", "$R//wayland-1" and "$R/wayland-1" are one. A socket that is not there
// is named by the text as given (its compositor cannot be reached anyway).
std::string WaylandSessionName(const std::string& waylandDisplay, const std::string& runtimeDir);

// The X screen that display (DISPLAY: [protocol/][host]:number[.screen]) names: "x11-:340.0" for
// ":340", ":0340", "unix:340", "unix/:340" and ":340.0" alike; another host keeps its name
// ("x11-localhost:10.0", which ssh may forward to another machine's server). A display that does not
// parse is named by its text.
std::string X11SessionName(const std::string& display);

} // namespace vorla::loop
