// vorla: the screen saver on Linux. The screen saver library's role on SDL2: the command line, the
// saver window, its messages and event loop, closing on input, and presenting the emulated display.
#include "command_line/options.h"
#include "host/sdl/command_line.h"
#include "host/sdl/saver_session.h"
#include "host/xscreensaver/programs_list.h"
#include "platform/win32.h"
#include "saver/settings_store.h"

#ifdef VORLA_HAVE_FLTK
#include "host/fltk/fltk_dialogs.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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
#ifdef VORLA_HAVE_FLTK
    // The dialog's result is the exit code (1 OK, 0 Cancel), as the system's saver library makes it.
    const int result = RunConfigureMode();
    return result < 0 ? 2 : result; // -1: it could not be shown, and said why
#else
    std::fprintf(stderr, "vorla: this build has no setup dialog; give settings on the command line "
                         "(see --help) or edit control.ini\n");
    return 0;
#endif
}

// xscreensaver's daemon and settings panel offer the programs listed in ~/.xscreensaver.
int AddToXscreensaver() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        std::fprintf(stderr, "vorla: HOME is not set, so there is no ~/.xscreensaver to add Vorla to\n");
        return 2;
    }
    try {
        const std::string said = vorla::host::AddToXscreensaverList(std::string(home) + "/.xscreensaver",
                                                                    "/etc/X11/app-defaults/XScreenSaver");
        std::printf("vorla: %s\n", said.c_str());
        return 0;
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "vorla: %s\n", failure.what());
        return 2;
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace vorla::host;
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine line;
    try {
        line = ParseCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
    } catch (const vorla::cli::UsageError& bad) {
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
        std::printf("vorla: passwords belong to the system's screen locker (e.g. xscreensaver or your "
                    "desktop's lock screen); there is nothing to set here\n");
        return 0;
    case RunMode::Configure:
        return CheckSettingsFile() ? Configure() : 2;
    case RunMode::AddToXscreensaver:
        return AddToXscreensaver();
    case RunMode::FullScreen:
    case RunMode::InWindow:
    case RunMode::Windowed:
        break;
    }
    return CheckSettingsFile() ? RunSaverSession(line) : 2;
}
