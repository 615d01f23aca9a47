// The saver's command line: every spelling of every mode, window ids, the xscreensaver environment
// and the settings given for one run.
#include "app/command_line.h"
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

using vorla::app::CommandLine;
using vorla::app::ParseCommandLine;
using vorla::app::RunMode;

namespace {

// One command line with its expected result. The environment is the value of XSCREENSAVER_WINDOW,
// null when unset. In the table root is true only where --root was given and neither the arguments
// nor the environment supplied a window id.
struct ModeCase {
    std::vector<std::string> args;
    const char* environment;
    RunMode mode;
    uint64_t windowId;
    bool root;
};

// Checks mode, window id and root together, since the three depend on each other: an id found
// anywhere turns a plain --root into a run in that window, with root false.
TEST(VorlaCommandLine, ModesInEverySpelling) {
    // The rows fix an order of precedence. An id in the arguments beats the environment (99 over
    // 0x400001), and the environment beats --root. Modes that do not draw in a given window, such
    // as -c and --wallpaper, ignore the environment. A setting alone names no mode, so "--density
    // 40" takes its window from the environment. Ids may be decimal or hexadecimal: 4194305 is
    // 0x400001.
    const ModeCase cases[] = {
        {{}, nullptr, RunMode::Configure, 0, false},
        {{"/c"}, nullptr, RunMode::Configure, 0, false},
        {{"-c"}, nullptr, RunMode::Configure, 0, false},
        {{"/c:1234"}, nullptr, RunMode::Configure, 0, false},
        {{"/s"}, nullptr, RunMode::FullScreen, 0, false},
        {{"/S"}, nullptr, RunMode::FullScreen, 0, false},
        {{"-s"}, nullptr, RunMode::FullScreen, 0, false},
        {{"--fullscreen"}, nullptr, RunMode::FullScreen, 0, false},
        {{"/p", "1234"}, nullptr, RunMode::InWindow, 1234, false},
        {{"-p", "0x4a"}, nullptr, RunMode::InWindow, 0x4a, false},
        {{"/p:77"}, nullptr, RunMode::InWindow, 77, false},
        {{"--window-id", "0x2C00007"}, nullptr, RunMode::InWindow, 0x2C00007, false},
        {{"--root"}, nullptr, RunMode::InWindow, 0, true},
        {{"--root"}, "0x400001", RunMode::InWindow, 0x400001, false},
        {{}, "0x400001", RunMode::InWindow, 0x400001, false},
        {{"--density", "40"}, "4194305", RunMode::InWindow, 4194305, false},
        {{"--window-id", "99"}, "0x400001", RunMode::InWindow, 99, false},
        // xscreensaver's panel previews "vorla --root" with a window id appended: the id wins.
        {{"--root", "--window-id", "0x2C00007"}, nullptr, RunMode::InWindow, 0x2C00007, false},
        {{"-root", "-window-id", "0x2C00007"}, "0x400001", RunMode::InWindow, 0x2C00007, false},
        {{"--window-id", "0x2C00007", "--root"}, nullptr, RunMode::InWindow, 0x2C00007, false},
        {{"--root", "-p", "123"}, nullptr, RunMode::InWindow, 123, false},
        {{"-c"}, "0x400001", RunMode::Configure, 0, false},
        {{"-w"}, nullptr, RunMode::Windowed, 0, false},
        {{"--window"}, nullptr, RunMode::Windowed, 0, false},
        {{"/a"}, nullptr, RunMode::Password, 0, false},
        {{"-a"}, nullptr, RunMode::Password, 0, false},
        {{"--wallpaper"}, nullptr, RunMode::Wallpaper, 0, false},
        {{"--add-to-xscreensaver"}, nullptr, RunMode::AddToXscreensaver, 0, false},
        {{"--remove-from-xscreensaver"}, nullptr, RunMode::RemoveFromXscreensaver, 0, false},
        {{"--wallpaper"}, "0x400001", RunMode::Wallpaper, 0, false},
        {{"--help"}, nullptr, RunMode::Help, 0, false},
        {{"-help"}, nullptr, RunMode::Help, 0, false},
        {{"--version"}, nullptr, RunMode::Version, 0, false},
    };
    // EXPECT_EQ does not stop the test, so one run reports all wrong fields of all rows; the
    // joined arguments tell which row failed.
    for (const ModeCase& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const CommandLine line = ParseCommandLine(c.args, c.environment);
        EXPECT_EQ(line.mode, c.mode) << shown;
        EXPECT_EQ(line.windowId, c.windowId) << shown;
        EXPECT_EQ(line.root, c.root) << shown;
    }
}

// The monitor is held in one of two fields: a number goes to monitor and leaves monitorName empty,
// a name goes to monitorName and leaves monitor at -1, which also stands for no choice.
TEST(VorlaCommandLine, PresentingOptions) {
    EXPECT_FALSE(ParseCommandLine({"-s"}, nullptr).fps);
    EXPECT_TRUE(ParseCommandLine({"-s", "-fps"}, nullptr).fps);
    EXPECT_TRUE(ParseCommandLine({"--fps", "--root"}, nullptr).fps);
    EXPECT_EQ(ParseCommandLine({"-s"}, nullptr).monitor, -1);
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "2"}, nullptr).monitor, 2);
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "2"}, nullptr).monitorName, "");
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "HEADLESS-2"}, nullptr).monitorName, "HEADLESS-2");
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "HEADLESS-2"}, nullptr).monitor, -1);
    EXPECT_EQ(ParseCommandLine({"--wallpaper", "--monitor", "1"}, nullptr).monitor, 1);
    // A later --monitor replaces an earlier one completely: the 0 must also clear the name DP-1,
    // or both fields would be set.
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "DP-1", "--monitor", "0"}, nullptr).monitorName, "");
    EXPECT_FALSE(ParseCommandLine({"-s"}, nullptr).colourMap);
    EXPECT_TRUE(ParseCommandLine({"-s", "--colour-map"}, nullptr).colourMap);
    // --no-gl goes together with --colour-map, while --gl with it is among the refused command
    // lines at the end.
    EXPECT_TRUE(ParseCommandLine({"-w", "--colour-map", "--no-gl"}, nullptr).colourMap);
}

// The options xscreensaver's hacks all take, with its meaning or, where it cannot apply, accepted and
// ignored; --help names every one.
TEST(VorlaCommandLine, TheOptionsEveryXscreensaverHackTakes) {
    // An empty display means that none was given. An empty value for -display is refused below, so
    // the two cannot be confused.
    struct Case {
        std::vector<std::string> args;
        RunMode mode;
        bool fps;
        const char* display;
    };
    // The ignored options must leave the mode alone whether they come before or after it. -visual
    // may be repeated and takes a class name, a keyword or a number, and of -fps and -no-fps the
    // later one counts.
    const Case cases[] = {
        {{"-root", "-mono"}, RunMode::InWindow, false, ""},
        {{"-window", "-install"}, RunMode::Windowed, false, ""},
        {{"-noinstall", "-s"}, RunMode::FullScreen, false, ""},
        {{"-window-id", "0x10", "-visual", "TrueColor"}, RunMode::InWindow, false, ""},
        {{"-visual", "default", "-root", "-visual", "0x21", "-visual", "best"}, RunMode::InWindow, false, ""},
        {{"-s", "-fps"}, RunMode::FullScreen, true, ""},
        {{"-s", "-fps", "-no-fps"}, RunMode::FullScreen, false, ""},
        {{"--no-fps", "-root"}, RunMode::InWindow, false, ""},
        {{"-display", ":3", "-w"}, RunMode::Windowed, false, ":3"},
        {{"--display", "host:0.1", "-root"}, RunMode::InWindow, false, "host:0.1"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const CommandLine line = ParseCommandLine(c.args, nullptr);
        EXPECT_EQ(line.mode, c.mode) << shown;
        EXPECT_EQ(line.fps, c.fps) << shown;
        EXPECT_EQ(line.display, c.display) << shown;
    }
    // An unknown visual is refused although a known one has no effect here, and both options need
    // a value.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"-visual", "sparkly"}, {"-visual"}, {"-display"}, {"-display", ""}})
        EXPECT_THROW(ParseCommandLine(bad, nullptr), std::invalid_argument) << bad[0];
    const std::string help = vorla::app::UsageText();
    // The pattern wants two spaces or a comma and a space before the option, and a space, comma or
    // newline after it. So "-window" is not satisfied by "--window" or "-window-id", nor "-fps" by
    // "-no-fps".
    for (const char* option : {"-display", "-mono", "-install", "-noinstall", "-visual", "-fps", "-no-fps",
                               "-root", "-window", "-window-id"})
        EXPECT_TRUE(std::regex_search(help, std::regex(std::string("(  |, )") + option + "[ ,\n]")))
            << option;
}

// Run by xscreensaver (XSCREENSAVER_WINDOW), every setting of the panel is set for the run: the ones
// the panel passed as it passed them, the others at the panel's defaults, the table's; control.ini
// answers for none of them. Run otherwise, only what was given is set.
TEST(VorlaCommandLine, UnderXscreensaverThePanelDecidesEverySetting) {
    using Overrides = std::vector<std::pair<std::string, std::string>>;
    // Returns how often the key occurs and its last value. The count shows up a setting that was
    // added twice, which a plain lookup would hide. Both expressions around the comma belong to
    // the if.
    auto find = [](const Overrides& overrides, const std::string& key) {
        int count = 0;
        std::string value;
        for (const auto& [k, v] : overrides)
            if (k == key) ++count, value = v;
        return std::make_pair(count, value);
    };
    // The environment alone is enough to make it a panel run, so the results must be the same with
    // and without --root.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--root", "--density", "40"}, {"--density", "40"}}) {
        const CommandLine line = ParseCommandLine(args, "0x400001");
        EXPECT_TRUE(line.panelDefaults);
        for (const SettingDescription& s : Settings) {
            const auto [count, value] = find(line.overrides, s.key);
            // Settings whose flag is not set must be absent from the overrides altogether; the
            // continue keeps them out of the checks for exactly one entry.
            if (!s.flag) {
                EXPECT_EQ(count, 0) << s.key;
                continue;
            }
            // Exactly one entry means that the given density takes the place of the default:
            // Density appears once, as 40, and not a second time with the table's value.
            EXPECT_EQ(count, 1) << s.key;
            EXPECT_EQ(value, s.id == SettingId::Density ? "40" : std::to_string(s.defaultValue)) << s.key;
        }
    }
    // The same arguments without the environment give one override, not a full set.
    const CommandLine alone = ParseCommandLine({"--root", "--density", "40"}, nullptr);
    EXPECT_FALSE(alone.panelDefaults);
    EXPECT_EQ(alone.overrides, (Overrides{{"Density", "40"}}));
    // The variable may be inherited by a run that does not draw in xscreensaver's window. With -w
    // or -c the panel's defaults must then stay out, so the user's own settings still apply.
    EXPECT_EQ(ParseCommandLine({"-w"}, "0x400001").overrides, Overrides{}) << "a window of its own";
    EXPECT_EQ(ParseCommandLine({"-c"}, "0x400001").overrides, Overrides{});
}

// The overrides use the table's keys, not the option names, and keep the order of the command
// line, since comparing vectors compares order too. Values are text: the name Smooth becomes "2"
// and the bare --shifted becomes "1". Density 100 and delay 0 are accepted here, while 101 and
// 1001 are refused in the last test.
TEST(VorlaCommandLine, SettingsForThisRun) {
    const CommandLine line =
        ParseCommandLine({"-s", "--num-pts", "3", "--density", "100", "--type", "6", "--delay", "0",
                          "--effect", "Smooth", "--tweak", "1000", "--shifted"},
                         nullptr);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"NumPts", "3"}, {"Density", "100"}, {"Type", "6"},    {"Delay", "0"},
        {"Effect", "2"}, {"Tweak", "1000"},  {"Shifted", "1"},
    };
    EXPECT_EQ(line.overrides, expected);
    // An effect can be given by number as well as by name. --no-shifted records an explicit "0"
    // rather than leaving the setting out, so it can override a stored 1.
    EXPECT_EQ(ParseCommandLine({"--effect", "3", "--no-shifted"}, nullptr).overrides,
              (std::vector<std::pair<std::string, std::string>>{{"Effect", "3"}, {"Shifted", "0"}}));
}

// In these rows Wayland is chosen only when everything agrees: the host is built in, the display
// name is not empty, the SDL driver is unset or "wayland", and the mode is full screen or
// wallpaper. --colour-map and -fps lead back to SDL; --gl, --no-gl and --monitor make no
// difference.
TEST(VorlaCommandLine, TheWaylandHostServesFullScreenAndTheWallpaperOnWayland) {
    using vorla::app::ChooseHost;
    using vorla::app::LinuxHost;
    // The two strings are passed in as the values of environment variables, null when unset, so
    // the result does not depend on the session the test runs in.
    struct Case {
        std::vector<std::string> args;
        const char* waylandDisplay;
        const char* sdlVideoDriver;
        bool built;
        LinuxHost host;
    };
    const std::vector<Case> cases = {
        {{"-s"}, "wayland-1", nullptr, true, LinuxHost::Wayland},
        {{"--wallpaper"}, "wayland-1", nullptr, true, LinuxHost::Wayland},
        {{"-s", "--gl"}, "wayland-1", nullptr, true, LinuxHost::Wayland},
        {{"-s", "--no-gl", "--monitor", "DP-1"}, "wayland-1", "wayland", true, LinuxHost::Wayland},
        {{"-s"}, nullptr, nullptr, true, LinuxHost::Sdl},
        {{"-s"}, "", nullptr, true, LinuxHost::Sdl},
        {{"--wallpaper"}, nullptr, nullptr, true, LinuxHost::Sdl}, // X11's root window
        {{"-s"}, "wayland-1", "x11", true, LinuxHost::Sdl},
        {{"-s", "--colour-map"}, "wayland-1", nullptr, true, LinuxHost::Sdl},
        {{"-s", "-fps"}, "wayland-1", nullptr, true, LinuxHost::Sdl},
        {{"-w"}, "wayland-1", nullptr, true, LinuxHost::Sdl},
        {{"--root"}, "wayland-1", nullptr, true, LinuxHost::Sdl},
        {{"-c"}, "wayland-1", nullptr, true, LinuxHost::Sdl},
        {{"-s"}, "wayland-1", nullptr, false, LinuxHost::Sdl},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        // The "-" marks an unset variable in the failure text and tells it apart from one that is
        // set but empty, which has a row of its own.
        EXPECT_EQ(ChooseHost(ParseCommandLine(c.args, nullptr), c.waylandDisplay, c.sdlVideoDriver, c.built),
                  c.host)
            << shown << (c.waylandDisplay ? c.waylandDisplay : "-") << " "
            << (c.sdlVideoDriver ? c.sdlVideoDriver : "-");
    }
}

TEST(VorlaCommandLine, RefusesWhatItCannotUse) {
    // Besides bad or missing values, the rows cover combinations. --root with one window id is the
    // one pair of window choices allowed above, and it stretches no further: a second id, a second
    // --root or another mode is refused. --monitor and --colour-map are refused in modes that
    // cannot use them, and also with no mode at all, where the saver would only configure.
    const std::vector<std::vector<std::string>> bad = {
        {"--density", "x"},
        {"--density", "0"},
        {"--density", "101"},
        {"--num-pts", "5"},
        {"--type", "-1"},
        {"--delay", "1001"},
        {"--tweak", "0"},
        {"--effect", "sparkle"},
        {"--effect", "5"},
        {"--density"},
        {"--window-id", "banana"},
        {"--window-id", "0"},
        {"-p"},
        {"--window-id", "0x"},
        {"-s", "-w"},
        {"-p", "123", "--window-id", "456"},
        {"--add-to-xscreensaver", "--remove-from-xscreensaver"},
        {"--root", "-p", "123", "-p", "456"},
        {"--root", "--root", "-p", "123"},
        {"--root", "--window-id", "0x10", "-s"},
        {"-w", "--root", "--window-id", "0x10"},
        {"--root", "-s"},
        {"--sparkle"},
        {"--monitor"},
        {"--monitor", "-1"},
        {"--monitor", "first"},
        {"-w", "--gl", "--no-gl"},
        {"-w", "--monitor", "1"},
        {"--monitor", "0"},
        {"-s", "--monitor", "64"},
        {"-s", "--monitor", ""},
        {"-w", "--monitor", "DP-1"},
        {"--root", "--monitor", "HEADLESS-2"},
        {"-s", "--wallpaper"},
        {"--wallpaper", "--colour-map"},
        {"-s", "--colour-map", "--gl"},
        {"--root", "--colour-map"},
        {"--window-id", "0x400001", "--colour-map"},
        {"--colour-map"},
    };
    // The environment is null throughout, so each refusal comes from the arguments alone.
    for (const auto& args : bad) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_THROW(ParseCommandLine(args, nullptr), std::invalid_argument) << shown;
    }
    // A value in the environment that is not a window id is refused too, rather than ignored in
    // favour of the configuration mode that empty arguments otherwise give.
    EXPECT_THROW(ParseCommandLine({}, "nonsense"), std::invalid_argument);
}

} // namespace
