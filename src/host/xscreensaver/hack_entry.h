// How Vorla is offered as a screen saver program to the panels that list them (xscreensaver's
// settings panel, MATE's screen saver preferences): the name they list it under and the arguments
// of the command they run.
#pragma once

namespace vorla::host::xscreensaver {

inline constexpr const char* HackName = "Kel Vorla";
// Into the window the daemon gives it ($XSCREENSAVER_WINDOW), else the root window.
inline constexpr const char* HackArguments = "--root";
// One line on what it shows, for the panels that show one.
inline constexpr const char* HackSummary =
    "A palette-animation screen saver: a generated image whose colours flow and cross-fade";

} // namespace vorla::host::xscreensaver
