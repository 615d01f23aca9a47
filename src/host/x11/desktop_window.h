// Whether the X11 desktop draws its own background: a window of type _NET_WM_WINDOW_TYPE_DESKTOP
// (a file manager's or a desktop shell's icons and wallpaper) lies over the root window, so that
// drawing into the root would show nowhere.
#pragma once

#include <string>

namespace vorla::host::x11 {

enum class DesktopWindow { Absent, Covers, NoDisplay };

// Asks the X server that DISPLAY names (one connection, closed again). With Covers, *owner names
// the window (its WM_CLASS, else its id); with NoDisplay, *owner says why the display did not open.
DesktopWindow FindDesktopWindow(std::string* owner);

} // namespace vorla::host::x11
