// The idle watcher's options on the saver's command line: --idle SECONDS with the options its saver
// gets after -s, --idle-autostart on|off with or without a delay, and what neither may be given with.
#include "command_line/options.h"
#include "app/command_line.h"

#include <gtest/gtest.h>

using vorla::app::CommandLine;
using vorla::app::ParseCommandLine;
using vorla::app::RunMode;

namespace {

using Args = std::vector<std::string>;

// Each row is parsed once and four fields of the result are compared. The watcher's own options
// are taken out wherever they stand and the rest keep their order: --effect ramp --idle 60 --no-gl
// leaves --effect ramp --no-gl for the saver.
TEST(IdleOptions, TheWatcherAndItsSaversArguments) {
    const struct {
        Args args;
        RunMode mode;
        // A 0 here means that no delay was given. It cannot be mistaken for a real delay, because
        // --idle 0 is refused. With both options present the mode is IdleAutostart in either
        // order, and the delay of 90 is kept.
        int seconds;
        bool autostart;
        Args saverArgs;
    } cases[] = {
        {{"--idle", "5"}, RunMode::Idle, 5, false, {}},
        {{"--idle", "86400"}, RunMode::Idle, 86400, false, {}},
        {{"--effect", "ramp", "--idle", "60", "--no-gl"},
         RunMode::Idle,
         60,
         false,
         {"--effect", "ramp", "--no-gl"}},
        {{"--idle", "30", "--monitor", "DP-1"}, RunMode::Idle, 30, false, {"--monitor", "DP-1"}},
        {{"--idle-autostart", "on"}, RunMode::IdleAutostart, 0, true, {}},
        {{"--idle-autostart", "off"}, RunMode::IdleAutostart, 0, false, {}},
        {{"--idle", "90", "--idle-autostart", "on", "--density", "40"},
         RunMode::IdleAutostart,
         90,
         true,
         {"--density", "40"}},
        {{"--idle-autostart", "on", "--idle", "90"}, RunMode::IdleAutostart, 90, true, {}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const CommandLine line = ParseCommandLine(c.args, nullptr);
        EXPECT_EQ(line.mode, c.mode) << shown;
        EXPECT_EQ(line.idleSeconds, c.seconds) << shown;
        EXPECT_EQ(line.idleAutostart, c.autostart) << shown;
        EXPECT_EQ(line.saverArgs, c.saverArgs) << shown;
    }
}

// 0 and 86401 lie just outside the range whose upper end, 86400, is accepted above. The last row
// shows that the saver's options are checked as well: --gl with --no-gl fails here and is not just
// passed on.
TEST(IdleOptions, RefusesWhatTheWatcherCannotUse) {
    const Args bad[] = {
        {"--idle"},
        {"--idle", "0"},
        {"--idle", "86401"},
        {"--idle", "five"},
        {"--idle", "5", "-s"},
        {"-w", "--idle", "5"},
        {"--idle", "5", "--root"},
        {"--idle", "5", "--wallpaper"},
        {"--idle-autostart"},
        {"--idle-autostart", "yes"},
        {"--idle-autostart", "on", "-s"},
        {"--idle", "5", "--gl", "--no-gl"},
    };
    for (const Args& args : bad) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_THROW(ParseCommandLine(args, nullptr), vorla::command_line::UsageError) << shown;
    }
}

} // namespace
