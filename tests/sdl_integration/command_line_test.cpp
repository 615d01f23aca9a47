// The saver's command line: every spelling of every mode, window ids, the xscreensaver environment
// and the settings given for one run.
#include "host/sdl/command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>

using vorla::host::CommandLine;
using vorla::host::ParseCommandLine;
using vorla::host::RunMode;

namespace {

// Checks how a list of arguments, given without the program name, becomes a CommandLine, and which
// Linux host that result then selects. The window id, display name and video driver of the
// environment are handed in as parameters, so no case depends on the variables of the process. The
// tests share no state and may run in any order.
struct ModeCase {
    std::vector<std::string> args;
    const char* environment;
    RunMode mode;
    uint64_t windowId;
    bool root;
};

TEST(SdlCommandLine, ModesInEverySpelling) {
    // The id from the environment counts only where the arguments leave the target open: with
    // none, with --root or with a plain setting such as --density. An explicit --window-id 99
    // beats it, and -c and --wallpaper ignore it. root is true only when --root has no id to go
    // with it. The number in /c:1234 is dropped, so windowId stays 0. Decimal works as well as
    // hex: 4194305 is 0x400001.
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
        {{"-c"}, "0x400001", RunMode::Configure, 0, false},
        {{"-w"}, nullptr, RunMode::Windowed, 0, false},
        {{"--window"}, nullptr, RunMode::Windowed, 0, false},
        {{"/a"}, nullptr, RunMode::Password, 0, false},
        {{"-a"}, nullptr, RunMode::Password, 0, false},
        {{"--wallpaper"}, nullptr, RunMode::Wallpaper, 0, false},
        {{"--wallpaper"}, "0x400001", RunMode::Wallpaper, 0, false},
        {{"--help"}, nullptr, RunMode::Help, 0, false},
        {{"-help"}, nullptr, RunMode::Help, 0, false},
        {{"--version"}, nullptr, RunMode::Version, 0, false},
    };
    for (const ModeCase& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const CommandLine line = ParseCommandLine(c.args, c.environment);
        EXPECT_EQ(line.mode, c.mode) << shown;
        EXPECT_EQ(line.windowId, c.windowId) << shown;
        EXPECT_EQ(line.root, c.root) << shown;
    }
}

TEST(SdlCommandLine, PresentingOptions) {
    EXPECT_FALSE(ParseCommandLine({"-s"}, nullptr).fps);
    EXPECT_TRUE(ParseCommandLine({"-s", "-fps"}, nullptr).fps);
    EXPECT_TRUE(ParseCommandLine({"--fps", "--root"}, nullptr).fps);
    EXPECT_EQ(ParseCommandLine({"-s"}, nullptr).monitor, -1);
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "2"}, nullptr).monitor, 2);
    // A number is an index and leaves the name empty. HEADLESS-2, though it ends in a digit, is a
    // name and leaves the index at -1, the value for no choice.
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "2"}, nullptr).monitorName, "");
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "HEADLESS-2"}, nullptr).monitorName, "HEADLESS-2");
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "HEADLESS-2"}, nullptr).monitor, -1);
    EXPECT_EQ(ParseCommandLine({"--wallpaper", "--monitor", "1"}, nullptr).monitor, 1);
    // The last --monitor wins outright: index 0 also clears the name DP-1 set by the first.
    EXPECT_EQ(ParseCommandLine({"-s", "--monitor", "DP-1", "--monitor", "0"}, nullptr).monitorName, "");
    EXPECT_FALSE(ParseCommandLine({"-s"}, nullptr).colourMap);
    EXPECT_TRUE(ParseCommandLine({"-s", "--colour-map"}, nullptr).colourMap);
    EXPECT_TRUE(ParseCommandLine({"-w", "--colour-map", "--no-gl"}, nullptr).colourMap);
}

TEST(SdlCommandLine, SettingsForThisRun) {
    const CommandLine line =
        ParseCommandLine({"-s", "--num-pts", "3", "--density", "100", "--type", "6", "--delay", "0",
                          "--effect", "Smooth", "--tweak", "1000", "--shifted"},
                         nullptr);
    // Compared as a vector, so the order of the pairs counts too. The effect's name becomes its
    // number, Smooth giving 2, and the bare switch --shifted becomes 1.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"NumPts", "3"}, {"Density", "100"}, {"Type", "6"},    {"Delay", "0"},
        {"Effect", "2"}, {"Tweak", "1000"},  {"Shifted", "1"},
    };
    EXPECT_EQ(line.overrides, expected);
    // An effect given as a number is kept, and --no-shifted records an explicit 0 instead of
    // leaving the key out. Settings need no mode beside them.
    EXPECT_EQ(ParseCommandLine({"--effect", "3", "--no-shifted"}, nullptr).overrides,
              (std::vector<std::pair<std::string, std::string>>{{"Effect", "3"}, {"Shifted", "0"}}));
}

TEST(SdlCommandLine, TheWaylandHostServesFullScreenAndTheWallpaperOnWayland) {
    using vorla::host::ChooseHost;
    using vorla::host::LinuxHost;
    struct Case {
        std::vector<std::string> args;
        const char* waylandDisplay;
        const char* sdlVideoDriver;
        bool built;
        LinuxHost host;
    };
    // Wayland is chosen when all of these hold: the host is built in, the display name is neither
    // null nor empty, the video driver is unset or wayland, the mode is full screen or wallpaper,
    // and neither -fps nor --colour-map is given. Each Sdl row breaks just one of them; --gl,
    // --no-gl and --monitor make no difference.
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
        // The message shows a null variable as "-", which keeps it apart from one that is set but
        // empty.
        EXPECT_EQ(ChooseHost(ParseCommandLine(c.args, nullptr), c.waylandDisplay, c.sdlVideoDriver, c.built), c.host)
            << shown << (c.waylandDisplay ? c.waylandDisplay : "-") << " " << (c.sdlVideoDriver ? c.sdlVideoDriver : "-");
    }
}

TEST(SdlCommandLine, RefusesWhatItCannotUse) {
    // Many rows sit just outside a limit: density 0 and 101 fail where 100 passes above, and delay
    // fails at 1001. Window id 0 is refused because 0 in windowId stands for no window. The pairs
    // fix what goes together: --monitor needs -s or --wallpaper, --colour-map needs -s or -w and
    // no --gl, and two modes or both --gl and --no-gl contradict each other.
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
    for (const auto& args : bad) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_THROW(ParseCommandLine(args, nullptr), std::invalid_argument) << shown;
    }
    // The environment's id is checked like an argument; with no arguments it is the only input
    // that can fail.
    EXPECT_THROW(ParseCommandLine({}, "nonsense"), std::invalid_argument);
}

} // namespace
