/*
 * Turns the arguments into one CommandLine and answers the questions the entry asks of it
 * afterwards. Options builds a table whose callbacks write into a CommandLine and a modeSeen flag
 * owned by the caller, so both must outlive the table. ParseCommandLine has
 * command_line::ParseOptions run those callbacks from left to right, then applies
 * XSCREENSAVER_WINDOW, and only then refuses combinations, so these checks see the final mode.
 * PlaceOf and ChooseHost read the finished mode and change nothing. UsageText builds the same
 * table for its texts alone, which keeps help and parsing in step.
 */
#include "app/command_line.h"

#include "command_line/options.h"
#include "host/xscreensaver/hack_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace vorla::app {
namespace {

using command_line::UsageError;

// The highest number --monitor takes. Numbers start at 0, because a negative line.monitor means
// that none was given.
constexpr int MaxMonitor = 63;
// One day, 24 * 60 * 60. The help text of --idle repeats the number, so change both together.
constexpr int MaxIdleSeconds = 86400;
constexpr const char* TwoModes =
    "more than one mode given; choose one of -s, -p ID, --root, -w, -c, -a, --wallpaper, --idle";

// Repeating a mode is accepted ("-s -s"), a different second one is refused ("-s -w"). The
// separate flag is needed because line.mode starts as Configure, which alone would not tell "-c"
// from no mode at all.
void SetMode(CommandLine& line, bool& modeSeen, RunMode mode) {
    if (modeSeen && line.mode != mode) throw UsageError(TwoModes);
    line.mode = mode;
    modeSeen = true;
}

// -p ID and --root both draw into an existing window, but each names a different one: only one of
// them, once. A window id wins over --root, as it does for xscreensaver's own hacks: its settings
// panel previews a hack by running its command from ~/.xscreensaver ("vorla --root") with
// "--window-id 0x..." appended.
void SetWindowMode(CommandLine& line, bool& modeSeen) {
    // SetMode would let a second InWindow pass as a repetition. Here it is an error, since "-p 5
    // -p 6" names two windows.
    if (modeSeen && line.mode == RunMode::InWindow) throw UsageError(TwoModes);
    SetMode(line, modeSeen, RunMode::InWindow);
}

// True only while --root stands alone: the window id's callback clears line.root, so after "--root
// -p 5" this is false and a further -p is refused.
bool RootGiven(const CommandLine& line, bool modeSeen) {
    return modeSeen && line.mode == RunMode::InWindow && line.root;
}

// A windowId of 0 can stand for "none given" because ParseWindowId never returns 0.
bool WindowIdGiven(const CommandLine& line, bool modeSeen) {
    return modeSeen && line.mode == RunMode::InWindow && line.windowId != 0;
}

// The source is only the name shown in the message, so the option and the environment variable
// share one check.
uint64_t RequireWindowId(const std::string& text, const char* source) {
    if (auto id = ParseWindowId(text)) return *id;
    throw command_line::BadValue(source, text, "a window id (decimal or 0x hex)");
}

// The options of vorla; main's tests of the mode decide what runs.
std::vector<command_line::OptionGroup> Options(CommandLine& line, bool& modeSeen) {
    // Makes the callback for a plain mode. It copies m but refers to the caller's line and
    // modeSeen, and it ignores its argument, so the ID after "/c:" or "/a:" is dropped.
    auto mode = [&line, &modeSeen](RunMode m) {
        return [&line, &modeSeen, m](const std::string&) { SetMode(line, modeSeen, m); };
    };
    auto inWindow = [&line, &modeSeen](const std::string& id) {
        // After --root the mode is already InWindow and SetWindowMode would throw, so it is
        // skipped and the id replaces the root window: "--root --window-id 0x1e" ends with root
        // false and windowId 30.
        if (!RootGiven(line, modeSeen)) SetWindowMode(line, modeSeen);
        line.root = false;
        line.windowId = RequireWindowId(id, "window id");
    };
    // Each entry holds its spellings (separated by a comma and a space), the name of its value
    // (empty when it takes none), its help and its callback. A spelling that ends in a colon has
    // its value attached, as in "/p:123". An entry with empty help still works but is not listed.
    return {
        {"Modes",
         {
             {"/s, -s, --fullscreen", "", "run full screen; a key, a click or moving the mouse ends it",
              mode(RunMode::FullScreen)},
             {"/p, -p, /p:, -p:, --window-id, -window-id", "ID",
              "draw inside the existing X11 window ID (decimal or 0x hex)", inWindow},
             {"--root, -root", "",
              "draw into $XSCREENSAVER_WINDOW, else the root window; a window id given as well wins",
              [&line, &modeSeen](const std::string&) {
                  if (WindowIdGiven(line, modeSeen)) return; // the window id wins
                  SetWindowMode(line, modeSeen);
                  line.root = true;
              }},
             {"-w, --window, -window", "", "run in an ordinary window (Escape, a click or closing ends it)",
              mode(RunMode::Windowed)},
             {"/c, -c", "",
              "open the setup dialog, as no mode does; with $XSCREENSAVER_WINDOW set and no mode, "
              "run in that window (how xscreensaver starts its hacks)",
              mode(RunMode::Configure)},
             {"/c:", "ID", "", mode(RunMode::Configure)}, // as the system passes it, with its window
             {"--wallpaper", "",
              "run as the desktop's background (on Wayland: behind the windows of every "
              "output; on X11: in the root window); input never ends it, one per session",
              mode(RunMode::Wallpaper)},
             {"/a, -a", "", "passwords: left to the system's screen locker", mode(RunMode::Password)},
             {"/a:", "ID", "", mode(RunMode::Password)},
             {"--add-to-xscreensaver", "",
              "add Vorla (\"Kel Vorla\", vorla --root) to the programs in ~/.xscreensaver, creating it "
              "if need be",
              mode(RunMode::AddToXscreensaver)},
             {"--remove-from-xscreensaver", "",
              "take Vorla out of the programs in ~/.xscreensaver again (before removing the package)",
              mode(RunMode::RemoveFromXscreensaver)},
             {"--idle", "SECONDS",
              "watch, and after SECONDS (1 to 86400) without input run full screen (-s with the settings "
              "and options given here), again after it ends; one watcher per session",
              [&line, &modeSeen](const std::string& value) {
                  line.idleSeconds = command_line::RequireInteger<int>("--idle", value, 1, MaxIdleSeconds);
                  // A mode of IdleAutostart stays as it is, so "--idle-autostart on --idle 60"
                  // only sets the delay.
                  if (!modeSeen || line.mode != RunMode::IdleAutostart)
                      SetMode(line, modeSeen, RunMode::Idle);
              }},
             {"--idle-autostart", "on|off",
              "start vorla --idle at login, or no longer (the XDG autostart entry vorla-idle.desktop, which "
              "GNOME, KDE Plasma, MATE and Xfce run); with --idle SECONDS, that delay, else 300",
              [&line, &modeSeen](const std::string& value) {
                  if (value != "on" && value != "off")
                      throw command_line::BadValue("--idle-autostart", value, "on or off");
                  line.idleAutostart = value == "on";
                  // The other order, "--idle 60 --idle-autostart on": Idle is turned into
                  // IdleAutostart first, else SetMode would see two modes and throw.
                  if (modeSeen && line.mode == RunMode::Idle) line.mode = RunMode::IdleAutostart;
                  SetMode(line, modeSeen, RunMode::IdleAutostart);
              }},
         }},
        {"Settings for this run only (control.ini is not changed)",
         command_line::SettingFlags([&line](SettingId id, int32_t value) {
             // Entries are appended in the order given, so a setting given twice is in the list
             // twice.
             line.overrides.emplace_back(Setting(id).key, std::to_string(value));
         })},
        {"Presenting",
         {
             {"--no-gl", "", "re-colour on the CPU instead of with OpenGL",
              [&line](const std::string&) { line.noGl = true; }},
             {"--gl", "", "use OpenGL even where it renders in software (by default the CPU is faster)",
              [&line](const std::string&) { line.forceGl = true; }},
             {"--colour-map", "",
              "look the colours up in the X server, through the window's own colour map (DirectColor): "
              "a fraction of the CPU, right where the server shows colour maps (not on composited "
              "desktops, VNC, or Xvfb's root screenshots); with -s or -w",
              [&line](const std::string&) { line.colourMap = true; }},
             {"--stats", "", "print frame and upload counters at exit and on SIGUSR1",
              [&line](const std::string&) { line.stats = true; }},
             {"-fps, --fps", "", "show frames per second and the CPU share in the bottom-left corner",
              [&line](const std::string&) { line.fps = true; }},
             {"-no-fps, --no-fps", "", "no frame rate in the corner (the default)",
              [&line](const std::string&) { line.fps = false; }},
             {"--monitor", "N|NAME",
              "full screen on monitor N only (0 is the first, as xrandr --listmonitors counts; on "
              "Wayland, in the order the compositor announced its outputs), or on the Wayland output "
              "NAME (HEADLESS-2, DP-1); by default -s covers every monitor of the X screen in DISPLAY, "
              "or every Wayland output",
              [&line](const std::string& value) {
                  // A leading minus sign counts as a number, so "-1" is refused by the range
                  // instead of being taken for an output's name.
                  if (!value.empty() &&
                      (value[0] == '-' || std::isdigit(static_cast<unsigned char>(value[0])))) {
                      line.monitor = command_line::RequireInteger<int>("--monitor", value, 0, MaxMonitor);
                      line.monitorName.clear();
                  } else if (!value.empty()) {
                      // Number and name exclude each other, and each branch resets the other, so
                      // the last --monitor holds: "--monitor 1 --monitor DP-1" leaves -1 and
                      // "DP-1".
                      line.monitorName = value;
                      line.monitor = -1;
                  } else {
                      throw command_line::BadValue("--monitor", value, "a monitor number or an output name");
                  }
              }},
         }},
        {"The options every xscreensaver hack takes", host::xscreensaver::HackStandardOptions(line.display)},
    };
}

} // namespace

// Strips a 0x prefix to choose the base, checks every character, then converts: "0x1A" becomes
// "1A" in base 16 and gives 26. A bare "0x" is too short for the prefix test and fails as decimal
// at the x.
std::optional<uint64_t> ParseWindowId(const std::string& text) {
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    // Sixteen digits fit in 64 bits in either base, so the conversion below cannot overflow.
    // Leading zeros count towards the limit.
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    // strtoull alone would accept leading blanks, a sign or a second 0x, and would stop quietly at
    // the first bad character, so "12ab" would read as 12.
    for (char c : digits) {
        const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) return std::nullopt;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, base);
    if (errno != 0 || value == 0 || value > 0xFFFFFFFFull) return std::nullopt; // X11 ids are 29-bit
    return value;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow) {
    CommandLine line;
    bool modeSeen = false;
    switch (command_line::ParseOptions(args, Options(line, modeSeen))) {
    // Help and version return before the environment and the combination checks, so "--gl --no-gl
    // --help" still shows the help.
    case command_line::Outcome::Help:
        line.mode = RunMode::Help;
        return line;
    case command_line::Outcome::Version:
        line.mode = RunMode::Version;
        return line;
    case command_line::Outcome::Run:
        break;
    }
    // xscreensaver's daemon starts its hacks with no mode and the window in the environment; with
    // --root (from -root in ~/.xscreensaver) that window is the one to use as well.
    if (xscreensaverWindow && *xscreensaverWindow &&
        ((!modeSeen) || (line.mode == RunMode::InWindow && line.root))) {
        // Reached with no mode or with --root; an explicit -p ID, -w or -s keeps its own choice
        // and the variable's text is not parsed. With the variable at 0x2A and no arguments, the
        // run is InWindow with windowId 42. A malformed value throws a UsageError that names the
        // variable.
        line.mode = RunMode::InWindow;
        line.root = false;
        line.windowId = RequireWindowId(xscreensaverWindow, "XSCREENSAVER_WINDOW");
    }
    // Options that this run could not honour are refused rather than dropped without a word.
    if (line.noGl && line.forceGl) throw UsageError("--gl and --no-gl ask for opposite presenters; give one");
    // --colour-map together with --no-gl is accepted.
    if (line.colourMap && line.forceGl)
        throw UsageError("--gl and --colour-map ask for different presenters; give one");
    // The idle watcher's saver runs as -s.
    const bool fullScreen =
        line.mode == RunMode::FullScreen || line.mode == RunMode::Idle || line.mode == RunMode::IdleAutostart;
    // This also refuses --colour-map without a mode, which is either Configure or, with the
    // variable set, InWindow.
    if (line.colourMap && !fullScreen && line.mode != RunMode::Windowed)
        throw UsageError("--colour-map needs a window of the saver's own; give it with -s or -w");
    if ((line.monitor >= 0 || !line.monitorName.empty()) && !fullScreen && line.mode != RunMode::Wallpaper)
        throw UsageError("--monitor picks the monitor of full screen or the wallpaper; give it with -s or "
                         "--wallpaper");
    // Copies the arguments in their order without the watcher's own: "--idle 60 --stats" leaves
    // "--stats". ParseOptions has already made sure that both options are followed by a value, and
    // long spellings match only as written, so comparing the exact text is enough.
    if (line.mode == RunMode::Idle || line.mode == RunMode::IdleAutostart)
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--idle" || args[i] == "--idle-autostart")
                ++i; // and its value
            else
                line.saverArgs.push_back(args[i]);
        }
    // Run by xscreensaver, what its panel shows is what runs: a setting the panel did not pass is
    // at the panel's default (the table's), whatever control.ini holds.
    if (xscreensaverWindow && *xscreensaverWindow && line.mode == RunMode::InWindow) {
        // This holds for a window from -p ID too, as long as the variable is set.
        line.panelDefaults = true;
        line.overrides = host::xscreensaver::WithPanelDefaults(line.overrides);
    }
    return line;
}

// Modes that show no saver also end in the default, so call this only for the four that do. For a
// wallpaper on X11, RunWallpaper changes the mode to InWindow beforehand.
loop::SaverPlace PlaceOf(RunMode mode) {
    switch (mode) {
    case RunMode::InWindow:
        return loop::SaverPlace::InWindow;
    case RunMode::Windowed:
        return loop::SaverPlace::Windowed;
    case RunMode::Wallpaper:
        return loop::SaverPlace::Wallpaper;
    default:
        return loop::SaverPlace::FullScreen;
    }
}

LinuxHost ChooseHost(const CommandLine& line, const char* waylandDisplay, const char* sdlVideoDriver,
                     bool haveWaylandHost) {
    if (!haveWaylandHost || (line.mode != RunMode::FullScreen && line.mode != RunMode::Wallpaper))
        return LinuxHost::Sdl;
    if (!waylandDisplay || !*waylandDisplay) return LinuxHost::Sdl;
    // With position 0, rfind can match only at the start: "x11" and "x11,wayland" choose SDL,
    // "wayland,x11" does not.
    if (sdlVideoDriver && std::string(sdlVideoDriver).rfind("x11", 0) == 0) return LinuxHost::Sdl;
    // This applies to the wallpaper as well: --wallpaper with -fps gets SDL even on a compositor,
    // and RunWallpaper then takes its X11 path.
    return line.colourMap || line.fps ? LinuxHost::Sdl : LinuxHost::Wayland;
}

// The table needs something to refer to, so it gets throwaway locals. HelpText reads only names,
// values and help and runs no callback.
std::string UsageText() {
    CommandLine line;
    bool modeSeen = false;
    return command_line::HelpText(
        "usage: vorla [MODE] [SETTINGS]\n"
        "A palette-animation screen saver.\n",
        Options(line, modeSeen),
        "Settings live in $VORLA_CONFIG_DIR, else $XDG_CONFIG_HOME/vorla, else ~/.config/vorla.\n"
        "Without a display, use vorla-render to render images and recordings.\n");
}

std::string VersionText() {
    return command_line::VersionText("vorla");
}

} // namespace vorla::app
