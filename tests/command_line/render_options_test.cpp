// vorla-render's command line on the shared option table: the settings it overrides, the options it
// needs together, and --version.
#include "tools/render_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorla::render::ParseRenderOptions;
using vorla::render::RenderOptions;

using vorla::render::OutputFormats;
// The formats are an argument of the parser and of the usage text, so one test program can check
// both kinds of build.
constexpr OutputFormats PpmOnly{.pngAndGif = false};

// Takes the arguments by value because it adds the program name in front and needs writable
// strings for the char* array.
RenderOptions Parse(std::vector<std::string> args, OutputFormats formats = {}) {
    args.insert(args.begin(), "vorla-render");
    std::vector<char*> argv;
    // The pointers are taken only after the insertion, which may move the strings. They stay valid
    // until the function returns, as args is not changed again. No null pointer closes the array,
    // so argc alone marks its end.
    for (std::string& a : args) argv.push_back(a.data());
    return ParseRenderOptions(static_cast<int>(argv.size()), argv.data(), formats);
}

std::string MessageOf(const std::vector<std::string>& args, OutputFormats formats = {}) {
    try {
        Parse(args, formats);
    } catch (const vorla::render::UsageError& error) {
        return error.what();
    }
    return "(accepted)";
}

// These options are valid but not enough for a render: the number of timers and an output are
// still to come. Each row below adds only what it is about.
const std::vector<std::string> Run = {"--size", "64x48", "--start-tick", "1", "--ms-per-timer", "10"};

// Works on a copy, so Run stays the same for every test. The additions come last, which lets a row
// repeat an option: --ms-per-timer 0 after the 10 in Run is still checked and refused.
std::vector<std::string> RunWith(std::vector<std::string> more) {
    std::vector<std::string> args = Run;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(RenderOptions, ReadsWhatARenderNeeds) {
    const RenderOptions o = Parse(
        RunWith({"--seconds", "3", "--set", "type=6", "--set", "Tweak=-1", "--defaults", "--out", "x.PNG"}));
    // --size 64x48 is split into width first, then height.
    EXPECT_EQ(o.width, 64);
    EXPECT_EQ(o.height, 48);
    EXPECT_EQ(o.startTick, 1u);
    // 3 seconds are 3000 ms, and 3000 / 10 gives 300 timers.
    EXPECT_EQ(o.timers, 300u); // 3 s at 10 ms a message
    EXPECT_TRUE(o.defaults);
    // Each --set adds one pair, in the order given, and the values may be negative. They are
    // collected here apart from the defaults switch.
    EXPECT_EQ(o.overrides,
              (std::vector<std::pair<SettingId, int32_t>>{{SettingId::Type, 6}, {SettingId::Tweak, -1}}));
    // The ending is compared without regard to case, but the name is kept as typed.
    EXPECT_EQ(o.out, "x.PNG");
    // Version and help are accepted although the options that a render needs are absent, so the
    // check for missing options must not run for them.
    EXPECT_TRUE(Parse({"--version"}).version);
    EXPECT_TRUE(Parse({"--size", "1x1", "-h"}).help);
}

// Each row has to end in exactly this message, so the rows also fix which complaint comes first.
// --size 640 is reported as malformed although --ms-per-timer is missing too. In the last row
// p.bin and ./p.bin count as one file, so names are not compared as bare text, and the message
// shows the later spelling.
TEST(RenderOptions, RefusesWithOneLineNamingTheProblem) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {RunWith({"--timers", "1"}), "missing --out FILE.png|FILE.ppm"},
        {RunWith({"--timers", "1", "--out", "x.bmp"}),
         "--out \"x.bmp\" is not a name that ends in .png or .ppm"},
        {RunWith({"--out", "x.png"}), "give exactly one of --timers N and --seconds S"},
        {RunWith({"--timers", "1", "--seconds", "1", "--out", "x.png"}),
         "give exactly one of --timers N and --seconds S"},
        {{"--size", "640", "--start-tick", "1"}, "--size \"640\" is not WxH with W and H from 1 to 16384"},
        {RunWith({"--ms-per-timer", "0"}), "--ms-per-timer \"0\" is not a number from 1 to 4294967295"},
        {RunWith({"--timers", "1", "--out", "x.png", "--fps", "5"}), "--fps is only used with --gif"},
        {RunWith({"--seconds", "1", "--gif", "x.gif", "--fps", "101"}),
         "--fps \"101\" is not a number from 1 to 100"},
        {RunWith({"--timers", "1", "--out", "x.png", "--display", "mono"}),
         "--display \"mono\" is not palette or truecolor"},
        {RunWith({"--timers"}), "--timers needs N"},
        {RunWith({"extra"}), "unexpected argument \"extra\" (try --help)"},
        {RunWith({"--timers", "1", "--out", "x.ppm", "--dump-indices", "x.ppm"}),
         "--out and --dump-indices name the same file \"x.ppm\""},
        {RunWith({"--seconds", "1", "--out", "x.png", "--dump-palette", "p.bin", "--gif", "./p.bin", "--fps",
                  "5"}),
         "--dump-palette and --gif name the same file \"./p.bin\""},
    };
    for (const auto& [args, message] : cases) EXPECT_EQ(MessageOf(args), message);
}

// A build without libpng and giflib offers only what it writes, and refuses the rest by name.
TEST(RenderOptions, APpmOnlyBuildOffersAndTakesOnlyPpm) {
    // The searches are for the bare words png and gif, so a mention in any description would fail
    // too, not just an option that is still listed.
    const std::string help = vorla::render::RenderUsage(PpmOnly);
    EXPECT_EQ(help.find("png"), std::string::npos) << help;
    EXPECT_EQ(help.find("gif"), std::string::npos) << help;
    EXPECT_EQ(help.find("--fps"), std::string::npos) << help;
    // Without this check an empty help text would pass the three searches above.
    EXPECT_NE(help.find("--out FILE.ppm"), std::string::npos) << help;
    const std::string full = vorla::render::RenderUsage();
    EXPECT_NE(full.find("--out FILE.png|FILE.ppm"), std::string::npos) << full;
    EXPECT_NE(full.find("--gif FILE.gif"), std::string::npos) << full;

    EXPECT_EQ(Parse(RunWith({"--timers", "1", "--out", "x.PPM"}), PpmOnly).out, "x.PPM");
    // The third row has a valid .ppm output, and that does not excuse the --gif beside it. In the
    // last row the message for a missing output offers .ppm alone, where the full build names both
    // endings.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {RunWith({"--timers", "1", "--out", "x.png"}), vorla::render::PpmOnlyNote},
        {RunWith({"--seconds", "1", "--gif", "x.gif", "--fps", "5"}), vorla::render::PpmOnlyNote},
        {RunWith({"--seconds", "1", "--out", "x.ppm", "--gif", "x.gif", "--fps", "5"}),
         vorla::render::PpmOnlyNote},
        {RunWith({"--timers", "1"}), "missing --out FILE.ppm"},
    };
    for (const auto& [args, message] : cases) EXPECT_EQ(MessageOf(args, PpmOnly), message);
}

} // namespace
