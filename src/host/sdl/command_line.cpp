/*
 * Turns the words of the command line into one CommandLine: a mode, a window id, presentation
 * switches and setting overrides kept as pairs of key and text. ParseCommandLine goes through the
 * words once, left to right, and an option that needs a value consumes the next word. Numbers and
 * window ids pass through strict parsers that return nothing for bad text; the callers turn that
 * into std::invalid_argument, which whoever starts the parse has to catch. The window from the
 * environment is looked at last, since its use depends on whether a mode was given.
 */
#include "host/sdl/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace vorla::host {
namespace {

// Both bounds are inclusive. The option is matched exactly, and key is the name the override is
// stored under.
struct IntSetting {
    const char* option;
    const char* key;
    long low;
    long high;
};

// The ranges are those the setup dialog allows; the saver's tables are sized for them.
constexpr IntSetting kIntSettings[] = {
    {"--num-pts", "NumPts", 2, 4}, {"--density", "Density", 1, 100}, {"--type", "Type", 0, 6},
    {"--delay", "Delay", 0, 1000}, {"--tweak", "Tweak", 1, 1000},
};

// A name's index is its setting value, so "smooth" becomes 2. The loop bound and the limit of 4 in
// ParseCommandLine have to change with this list.
constexpr const char* kEffectNames[] = {"ramp", "fade", "smooth", "coarse", "random"};

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast
    // to unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes digits only, so signs and spaces are refused. Nine digits at most keeps the value within a
// 32-bit long, so strtol cannot overflow. The callers check the range.
std::optional<long> ParseDecimal(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return std::strtol(text.c_str(), nullptr, 10);
}

[[noreturn]] void Fail(const std::string& message) {
    throw std::invalid_argument(message);
}

// Naming the same mode twice is allowed: "-s --fullscreen" passes, while "-s -w" fails. modeSeen
// tells a mode that was given from the one the line starts with.
void SetMode(CommandLine& line, bool& modeSeen, RunMode mode) {
    if (modeSeen && line.mode != mode) Fail("more than one mode given; choose one of -s, -p ID, -w, -c, -a");
    line.mode = mode;
    modeSeen = true;
}

// source says in the message where the text came from, an option or the environment variable.
uint64_t RequireWindowId(const std::string& text, const char* source) {
    if (auto id = ParseWindowId(text)) return *id;
    Fail(std::string(source) + " \"" + text + "\" is not a window id (decimal or 0x hex)");
}

} // namespace

// "26" and "0x1A" both give 26. A bare "0x" is too short to count as a prefix, so it is read as
// decimal and refused at the x.
std::optional<uint64_t> ParseWindowId(const std::string& text) {
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    // Sixteen digits fit in 64 bits in either base. The characters are checked here because
    // strtoull itself would accept spaces, a sign or a second 0x.
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    for (char c : digits) {
        const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) return std::nullopt;
    }
    // strtoull sets errno on failure but does not clear it on success, so an older error would
    // look like a new one.
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, base);
    if (errno != 0 || value == 0 || value > 0xFFFFFFFFull) return std::nullopt; // X11 ids are 29-bit
    return value;
}

// Reading starts at the first entry, so args must not include the program's name. A null or empty
// xscreensaverWindow counts as not set.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow) {
    CommandLine line;
    bool modeSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i on, so the value is not read again as an option. It takes whatever word follows:
        // in "--type --gl" the value is "--gl", which then fails as a number.
        auto next = [&](const char* what) -> std::string {
            if (i + 1 >= args.size()) Fail(arg + " needs " + what);
            return args[++i];
        };
        // Only the short mode switches are compared in lower case: "/S" works, but "--FULLSCREEN"
        // is an unknown option.
        const std::string lower = Lower(arg);
        if (lower == "/s" || lower == "-s" || arg == "--fullscreen") {
            SetMode(line, modeSeen, RunMode::FullScreen);
        } else if (lower == "/p" || lower == "-p" || arg == "--window-id" || arg == "-window-id") {
            SetMode(line, modeSeen, RunMode::InWindow);
            line.windowId = RequireWindowId(next("a window id"), "window id");
        } else if (lower.rfind("/p:", 0) == 0 || lower.rfind("-p:", 0) == 0) {
            SetMode(line, modeSeen, RunMode::InWindow);
            // Drops the three characters of "/p:". Nothing after the colon leaves an empty id,
            // which is refused.
            line.windowId = RequireWindowId(arg.substr(3), "window id");
        } else if (arg == "--root" || arg == "-root") {
            SetMode(line, modeSeen, RunMode::InWindow);
            line.root = true;
        } else if (lower == "-w" || arg == "--window" || arg == "-window") {
            SetMode(line, modeSeen, RunMode::Windowed);
        } else if (lower == "/c" || lower == "-c" || lower.rfind("/c:", 0) == 0) {
            // Anything after "/c:" is accepted and ignored.
            SetMode(line, modeSeen, RunMode::Configure);
        } else if (lower == "/a" || lower == "-a" || lower.rfind("/a:", 0) == 0) {
            SetMode(line, modeSeen, RunMode::Password);
        } else if (arg == "--help" || arg == "-help" || arg == "-h" || arg == "-?" || arg == "/?") {
            // Set without SetMode, so it replaces a mode given earlier. Returning here leaves
            // later words unread and the environment window unused; a bad word before it has
            // already failed.
            line.mode = RunMode::Help;
            return line;
        } else if (arg == "--add-to-xscreensaver") {
            line.mode = RunMode::AddToXscreensaver;
            return line;
        } else if (arg == "--version") {
            line.mode = RunMode::Version;
            return line;
        } else if (arg == "--no-gl") {
            line.noGl = true;
        } else if (arg == "--gl") {
            line.forceGl = true;
        } else if (arg == "--stats") {
            line.stats = true;
        } else if (arg == "--fps" || arg == "-fps") {
            line.fps = true;
        } else if (arg == "--monitor") {
            const std::string value = next("a monitor number (0 for the first)");
            auto n = ParseDecimal(value);
            if (!n || *n > 63) Fail("--monitor \"" + value + "\" is not a monitor number (0 for the first)");
            line.monitor = static_cast<int>(*n);
        } else if (arg == "--shifted" || arg == "--no-shifted") {
            // Both forms add an override, so --no-shifted states an explicit 0 rather than leaving
            // the setting out.
            line.overrides.emplace_back("Shifted", arg == "--shifted" ? "1" : "0");
        } else if (arg == "--effect") {
            const std::string value = Lower(next("a number 0-4 or ramp, fade, smooth, coarse, random"));
            std::string number;
            for (int e = 0; e < 5; ++e)
                if (value == kEffectNames[e]) number = std::to_string(e);
            // Still empty when no name matched, so the value has to be a number: "fade" gives "1",
            // "3" stays "3" and "5" fails.
            if (number.empty()) {
                auto n = ParseDecimal(value);
                if (!n || *n > 4)
                    Fail("--effect \"" + value + "\" is not 0-4 or ramp, fade, smooth, coarse, random");
                number = std::to_string(*n);
            }
            line.overrides.emplace_back("Effect", number);
        } else {
            bool known = false;
            for (const IntSetting& s : kIntSettings) {
                if (arg != s.option) continue;
                const std::string value = next("a number");
                auto n = ParseDecimal(value);
                // The empty result is tested first, as *n may not be read without a value.
                // "--density 0" fails on the range, "--density -5" already on its sign.
                if (!n || *n < s.low || *n > s.high)
                    Fail(arg + " \"" + value + "\" is not a number from " + std::to_string(s.low) + " to " +
                         std::to_string(s.high));
                // Written back from the number, so "007" is stored as "7". A repeated option adds
                // a second pair after the first.
                line.overrides.emplace_back(s.key, std::to_string(*n));
                known = true;
            }
            if (!known) Fail("unknown option \"" + arg + "\" (try --help)");
        }
    }
    // xscreensaver's daemon starts its hacks with no mode and the window in the environment; with
    // --root (from -root in ~/.xscreensaver) that window is the one to use as well.
    if (xscreensaverWindow && *xscreensaverWindow &&
        ((!modeSeen) || (line.mode == RunMode::InWindow && line.root))) {
        line.mode = RunMode::InWindow;
        // Cleared because the window is now known by its id. An explicit -w or -p ID alone does
        // not get here and keeps its own choice.
        line.root = false;
        line.windowId = RequireWindowId(xscreensaverWindow, "XSCREENSAVER_WINDOW");
    }
    return line;
}

// The ranges and effect names here are written out by hand, so they have to be changed together
// with kIntSettings and kEffectNames.
std::string UsageText() {
    return "Usage: vorla [MODE] [SETTINGS]\n"
           "A palette-animation screen saver.\n"
           "\n"
           "Modes:\n"
           "  /s, -s, --fullscreen      run full screen; a key, a click or moving the mouse ends it\n"
           "  /p ID, -p ID, /p:ID,\n"
           "  --window-id ID            draw inside the existing X11 window ID (decimal or 0x hex)\n"
           "  --root                    draw into $XSCREENSAVER_WINDOW, else the root window\n"
           "  -w, --window              run in an ordinary window (Escape, a click or closing ends it)\n"
           "  /c, -c, (none)            open the setup dialog; with $XSCREENSAVER_WINDOW set and no\n"
           "                            mode, run in that window (how xscreensaver starts its hacks)\n"
           "  /a, -a                    passwords: left to the system's screen locker\n"
           "  --add-to-xscreensaver     add Vorla (\"Kel Vorla\", vorla --root) to the programs in\n"
           "                            ~/.xscreensaver, creating it if need be\n"
           "  --help (-help), --version\n"
           "\n"
           "Settings for this run only (control.ini is not changed):\n"
           "  --num-pts N (2-4)  --density N (1-100)  --type N (0-6, 6 = random)\n"
           "  --delay N (image duration, 0-1000 s)  --tweak N (palette duration, 1-1000 s)\n"
           "  --effect N|ramp|fade|smooth|coarse|random  --shifted  --no-shifted\n"
           "\n"
           "Presenting:\n"
           "  --no-gl    re-colour on the CPU instead of with OpenGL\n"
           "  --gl       use OpenGL even where it renders in software (by default the CPU is faster)\n"
           "  --stats    print frame and upload counters at exit\n"
           "  -fps, --fps  show frames per second and the CPU share in the bottom-left corner\n"
           "  --monitor N  full screen on monitor N only (0 is the first; xrandr --listmonitors\n"
           "             lists them); by default -s covers every monitor of the X screen in DISPLAY\n"
           "\n"
           "Settings live in $VORLA_CONFIG_DIR, else $XDG_CONFIG_HOME/vorla, else ~/.config/vorla.\n"
           "Without a display, use vorla-render to render images and recordings.\n";
}

} // namespace vorla::host
