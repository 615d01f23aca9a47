// The saver's command line: the Windows screen saver spellings (/s, /p ID, /c, /a), our own long
// options, the xscreensaver conventions (XSCREENSAVER_WINDOW, --window-id, --root, and the options
// every xscreensaver hack takes) and the settings that override control.ini for one run.
#pragma once

#include "loop/saver_request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorla::app {

enum class RunMode {
    FullScreen,        // /s: the whole display, cursor hidden, any input ends the saver
    InWindow,          // /p ID, --window-id, XSCREENSAVER_WINDOW, --root: draw inside an existing X11 window
    Windowed,          // -w: an ordinary resizable window
    Configure,         // /c or nothing: the setup dialog
    Password,          // /a: passwords belong to the system's screen locker
    Wallpaper,         // --wallpaper: the animation as the desktop's background, never ended by input
    AddToXscreensaver, // --add-to-xscreensaver: put Vorla into ~/.xscreensaver's programs
    RemoveFromXscreensaver, // --remove-from-xscreensaver: take it out again
    Idle,                   // --idle SECONDS: start -s after SECONDS without input, again after it ends
    IdleAutostart,          // --idle-autostart on|off: vorla --idle at login, or no longer
    Help,
    Version,
};

struct CommandLine : loop::SaverRequest {
    RunMode mode = RunMode::Configure;
    std::string display;        // -display NAME: the X display for this run; empty: $DISPLAY
    int idleSeconds = 0;        // --idle SECONDS; 0: not given
    bool idleAutostart = false; // --idle-autostart on
    // Idle, IdleAutostart: the arguments the saver gets after -s (all but --idle's and
    // --idle-autostart's).
    std::vector<std::string> saverArgs;
    // Settings for this run only: (key, decimal value) in the settings section.
    std::vector<std::pair<std::string, std::string>> overrides;
};

// Where a run of mode FullScreen, InWindow, Windowed or Wallpaper shows the saver.
loop::SaverPlace PlaceOf(RunMode mode);

// Parses argv (without argv[0]). xscreensaverWindow is the value of XSCREENSAVER_WINDOW, or null.
// Throws vorla::command_line::UsageError (a std::invalid_argument) with a one-line message naming the
// problem.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow);

// Reads a window id in decimal or 0x hex; nullopt when the text is not one.
std::optional<uint64_t> ParseWindowId(const std::string& text);

// Which host runs the saver on Linux. The saver's own Wayland host serves -s and --wallpaper
// wherever WAYLAND_DISPLAY names a compositor (waylandDisplay, or null), unless SDL is told to take
// X11 (sdlVideoDriver "x11") or the run asks for what only SDL's window does (--colour-map: X11's
// colour maps; -fps: its overlay); and only in a build that has it. Everything else is SDL's
// (X11 or XWayland; -w on Wayland through SDL's driver).
enum class LinuxHost { Sdl, Wayland };
LinuxHost ChooseHost(const CommandLine& line, const char* waylandDisplay, const char* sdlVideoDriver,
                     bool haveWaylandHost);

std::string UsageText();
std::string VersionText();

} // namespace vorla::app
