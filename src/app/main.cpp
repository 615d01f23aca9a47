// vorla: the screen saver on Linux. The entry parses the command line and picks what runs: a host
// of the saver (the SDL/X11 one, or the saver's own Wayland host), the setup dialog, the
// xscreensaver list, the wallpaper's one-per-session lock. Which hosts there are is the build's
// (available_hosts.h); each runs the session skeleton of src/loop.
#include "app/available_hosts.h"
#include "app/command_line.h"
#include "base/environment.h"
#include "command_line/options.h"
#include "host/x11/desktop_window.h"
#include "host/xscreensaver/programs_list.h"
#include "loop/session_name.h"
#include "idle/idle_mode.h"
#include "loop/session_signals.h"
#include "loop/settings_overrides.h"
#include "loop/single_instance.h"
#include "platform/win32.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vorla::app;
using vorla::IsSet;

// The settings file must be the one the user meant, and one that cannot be read is worth a line:
// the saver then runs with the defaults and the dialog cannot save over it.
bool CheckSettingsFile() {
    if (const std::string error = vorla::emu::SettingsDirectoryError(); !error.empty()) {
        std::fprintf(stderr, "vorla: %s\n", error.c_str());
        return false;
    }
    LoadResourceStrings();
    if (const std::string problem = vorla::emu::ProfileFileError(SaverSettings.SettingsFileName);
        !problem.empty())
        std::fprintf(stderr, "vorla: %s; using the default settings\n", problem.c_str());
    return true;
}

int Configure() {
    if (!Hosts().configure) {
        std::fprintf(stderr, "vorla: this build has no setup dialog; give settings on the command line "
                             "(see --help) or edit control.ini\n");
        return 0;
    }
    // The dialog's result is the exit code (1 OK, 0 Cancel), as the system's saver library makes it.
    const int result = Hosts().configure();
    return result < 0 ? 2 : result; // -1: it could not be shown, and said why
}

// xscreensaver's daemon and settings panel offer the programs listed in ~/.xscreensaver.
int EditXscreensaverList(RunMode mode) {
    const bool add = mode == RunMode::AddToXscreensaver;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        std::fprintf(stderr, "vorla: HOME is not set, so there is no ~/.xscreensaver to %s\n",
                     add ? "add Vorla to" : "remove Vorla from");
        return 2;
    }
    try {
        const std::string path = std::string(home) + "/.xscreensaver";
        const std::string said =
            add ? vorla::host::xscreensaver::AddToXscreensaverList(path, "/etc/X11/app-defaults/XScreenSaver")
                : vorla::host::xscreensaver::RemoveFromXscreensaverList(path);
        std::printf("vorla: %s\n", said.c_str());
        return 0;
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "vorla: %s\n", failure.what());
        return 2;
    }
}

bool UseWaylandHost(const CommandLine& line) {
    return ChooseHost(line, std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"),
                      Hosts().wayland != nullptr) == LinuxHost::Wayland;
}

// The saver in the host the run asks for, with the settings given for it.
int RunSaver(RunHost host, CommandLine line) {
    line.place = PlaceOf(line.mode);
    vorla::loop::ApplySettingOverrides(line.overrides);
    return host(line);
}

// The desktop session that a one-per-session lock names; empty when there is none.
std::string SessionName(const CommandLine& line) {
    const bool wayland = line.mode == RunMode::Idle ? IsSet("WAYLAND_DISPLAY") : UseWaylandHost(line);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return wayland ? vorla::loop::WaylandSessionName(std::getenv("WAYLAND_DISPLAY"), runtime ? runtime : "")
           : IsSet("DISPLAY") ? vorla::loop::X11SessionName(std::getenv("DISPLAY"))
                              : "";
}

// --wallpaper: one per desktop session, on Wayland behind the windows, on X11 in the root window
// unless the desktop draws its own background there.
int RunWallpaper(CommandLine line) {
    const bool wayland = UseWaylandHost(line);
    const std::string session = SessionName(line);
    if (session.empty()) {
        std::fprintf(stderr,
                     "vorla: --wallpaper needs a desktop (neither WAYLAND_DISPLAY nor DISPLAY is set)\n");
        return 2;
    }
    std::string holder;
    switch (vorla::loop::HoldSessionLock("wallpaper", session, &holder)) {
    case vorla::loop::SessionLock::Held:
        break;
    case vorla::loop::SessionLock::Unavailable:
        std::fprintf(stderr, "vorla: --wallpaper cannot take its one-per-session lock: %s\n", holder.c_str());
        return 2;
    case vorla::loop::SessionLock::HeldByOther:
        std::fprintf(stderr, "vorla: a wallpaper already runs in this session%s; stop it first (kill %s)\n",
                     holder.empty() ? "" : (" (process " + holder + ")").c_str(),
                     holder.empty() ? "it" : holder.c_str());
        return 2;
    }
    if (wayland) return RunSaver(Hosts().wayland, line);
    if (line.monitor >= 0 || !line.monitorName.empty()) {
        std::fprintf(stderr,
                     "vorla: --wallpaper on X11 fills the whole root window; --monitor is for Wayland\n");
        return 2;
    }
    std::string owner;
    switch (vorla::host::x11::FindDesktopWindow(&owner)) {
    case vorla::host::x11::DesktopWindow::NoDisplay:
        std::fprintf(stderr, "vorla: %s; for headless use try vorla-render\n", owner.c_str());
        return 2;
    case vorla::host::x11::DesktopWindow::Covers:
        std::fprintf(stderr,
                     "vorla: the desktop draws its own background (%s covers the root window); set "
                     "Vorla as a screen saver instead\n",
                     owner.c_str());
        return 2;
    case vorla::host::x11::DesktopWindow::Absent:
        break;
    }
    line.mode = RunMode::InWindow;
    line.root = true;
    line.windowId = 0;
    return RunSaver(Hosts().sdl, line);
}

int Run(int argc, char** argv) {
    // A write to a display connection whose server went away must fail (EPIPE), so that the
    // lost-connection handler ends the saver with its message and exit 2; by default the signal
    // would kill the process first, silently, as often as not.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine line;
    try {
        line = ParseCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
    } catch (const vorla::command_line::UsageError& bad) {
        std::fprintf(stderr, "vorla: %s\n", bad.what());
        return 2;
    }
    // -display, as every X program takes it: the display of this run, on X11 even where a Wayland
    // compositor is there too.
    if (!line.display.empty()) {
        setenv("DISPLAY", line.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 0);
    }
    switch (line.mode) {
    case RunMode::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case RunMode::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case RunMode::Password:
        std::printf("vorla: %s\n", PasswordOwnerNote);
        return 0;
    case RunMode::Configure:
        return CheckSettingsFile() ? Configure() : 2;
    case RunMode::AddToXscreensaver:
    case RunMode::RemoveFromXscreensaver:
        return EditXscreensaverList(line.mode);
    case RunMode::Wallpaper:
        return CheckSettingsFile() ? RunWallpaper(line) : 2;
    case RunMode::Idle: // watching the session's idleness and starting -s: a module of its own
        return CheckSettingsFile()
                   ? vorla::idle::RunIdleMode(line.idleSeconds, line.saverArgs, SessionName(line))
                   : 2;
    case RunMode::IdleAutostart:
        return vorla::idle::RunIdleAutostart(line.idleAutostart, line.idleSeconds, line.saverArgs);
    case RunMode::FullScreen:
        if (UseWaylandHost(line)) return CheckSettingsFile() ? RunSaver(Hosts().wayland, line) : 2;
        break;
    case RunMode::InWindow:
    case RunMode::Windowed:
        break;
    }
    return CheckSettingsFile() ? RunSaver(Hosts().sdl, line) : 2;
}

} // namespace

int main(int argc, char** argv) {
    const int code = Run(argc, argv);
    // A session ended by a signal (xscreensaver's SIGTERM): torn down, the process ends by it.
    vorla::loop::EndByEndSignal();
    return code;
}
