/*
 * Turns vorla-render's arguments into a RenderOptions, or throws with a one-line reason, and
 * builds the help text. Both jobs use the table that Options() makes: ParseRenderOptions gives it
 * to command_line::ParseOptions, RenderUsage to command_line::HelpText. The table's handlers write
 * through references into a RenderOptions and a Given, so both must outlive it. Rules that involve
 * several options are checked after parsing, once all values are known.
 */
#include "tools/render_options.h"

#include "platform/emu/gdi.h"

#include <filesystem>
#include <limits>

namespace vorla::render {
namespace {

// Taken from the emulated GDI's own constant, so the limit here and the one there cannot drift
// apart.
constexpr int MaxSide = emu::MaxScreenSide;
constexpr uint32_t MaxTick = std::numeric_limits<uint32_t>::max();

// Splits at the first x or X: "640x480" gives 640 and 480. Without an x both halves stay nullopt
// and are refused with the other bad values. The options are written only after both numbers pass,
// so a refused size leaves them unchanged.
void ParseSize(std::string_view text, RenderOptions& options) {
    const size_t x = text.find_first_of("xX");
    const auto w =
        x == std::string_view::npos ? std::nullopt : command_line::ParseInteger<int>(text.substr(0, x));
    const auto h =
        x == std::string_view::npos ? std::nullopt : command_line::ParseInteger<int>(text.substr(x + 1));
    // The empty optionals must be tested first, because the comparisons after them dereference w
    // and h.
    if (!w || !h || *w < 1 || *h < 1 || *w > MaxSide || *h > MaxSide)
        throw command_line::BadValue("--size", text, "WxH with W and H from 1 to " + std::to_string(MaxSide));
    options.width = *w;
    options.height = *h;
}

// Only the text is lowered, so the suffix must be given in lower case: "A.PNG" ends with ".png".
// The size test comes first because text.size() - suffix.size() would wrap around for a shorter
// text.
bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           command_line::Lower(text.substr(text.size() - suffix.size())) == suffix;
}

// Two outputs that name one file (also through "./" or a symbolic link) would each replace it, and
// only the last one renamed into place would be left.
void RefuseSharedOutputs(const RenderOptions& o) {
    const std::pair<const char*, const std::string*> outputs[] = {{"--out", &o.out},
                                                                  {"--dump-indices", &o.dumpIndices},
                                                                  {"--dump-palette", &o.dumpPalette},
                                                                  {"--gif", &o.gif}};
    // weakly_canonical resolves links in the part of the path that exists and accepts a tail that
    // does not, as with an output still to be created. Errors are not reported: an empty result
    // falls back to a purely textual form, where "a/./b.ppm" still equals "a/b.ppm".
    auto place = [](const std::string& path) {
        std::error_code ignored;
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
        return resolved.empty() ? std::filesystem::path(path).lexically_normal() : resolved;
    };
    // Each pair is compared once, since j starts after i. An empty name means the output was not
    // asked for, and two of those must not count as sharing a file.
    for (size_t i = 0; i < std::size(outputs); ++i) {
        if (outputs[i].second->empty()) continue;
        for (size_t j = i + 1; j < std::size(outputs); ++j)
            if (!outputs[j].second->empty() && place(*outputs[i].second) == place(*outputs[j].second))
                throw UsageError(std::string(outputs[i].first) + " and " + outputs[j].first +
                                 " name the same file \"" + *outputs[j].second + "\"");
    }
}

// Which of the options that go together were given.
struct Given {
    // The values alone cannot show what was given: --start-tick 0 and --timers 0 are valid and
    // equal to the defaults in RenderOptions.
    bool size = false, tick = false, ms = false, timers = false, seconds = false;
};

// What --out takes in a build.
std::string PictureNames(OutputFormats formats) {
    return formats.pngAndGif ? "FILE.png|FILE.ppm" : "FILE.ppm";
}

// The handlers in the result keep references to o and given. gifHelp is called only while the
// table is being built, so its reference to formats does not outlive this call.
std::vector<command_line::OptionGroup> Options(RenderOptions& o, Given& given, OutputFormats formats) {
    using Value = const std::string&;
    // A build without GIF still reads --gif and --fps, to refuse them by name, but does not offer them.
    const auto gifHelp = [&](const char* help) { return formats.pngAndGif ? help : ""; };
    // The lower bound of 1 for --ms-per-timer matters, because ParseRenderOptions divides by it.
    // --fps needs no flag in Given: its range starts at 1, so 0 can mean that it was not given.
    return {
        {"What to render",
         {
             {"--size", "WxH",
              "the display and the saver window, 1 to " + std::to_string(MaxSide) + " pixels a side",
              [&](Value v) {
                  // ParseSize throws on a bad value, so the flag is set only for a size that was
                  // accepted.
                  ParseSize(v, o);
                  given.size = true;
              }},
             command_line::NumberOption("--start-tick", "T0", "the virtual clock during the start-up",
                                        o.startTick, 0u, MaxTick, &given.tick),
             command_line::NumberOption("--ms-per-timer", "M",
                                        "virtual milliseconds from one timer message to the next",
                                        o.msPerTimer, 1u, MaxTick, &given.ms),
             command_line::NumberOption("--timers", "N", "timer messages to run", o.timers, uint64_t{0},
                                        std::numeric_limits<uint64_t>::max(), &given.timers),
             command_line::NumberOption("--seconds", "S", "run S*1000/M timer messages instead", o.seconds,
                                        0u, MaxTick, &given.seconds),
             {"--display", "palette|truecolor", "the emulated display (default palette)",
              [&](Value v) {
                  if (v == "palette")
                      o.display = Display::Palette;
                  else if (v == "truecolor" || v == "truecolour")
                      o.display = Display::TrueColour;
                  else
                      throw command_line::BadValue("--display", v, "palette or truecolor");
              }},
         }},
        {"Settings",
         {
             {"--set", "Key=Value",
              "a setting for this run, any 32-bit value (the saver bounds it where it uses it)",
              [&](Value v) { o.overrides.push_back(command_line::ParseSettingAssignment("--set", v)); }},
             {"--defaults", "", "start from the defaults instead of the settings file",
              [&](Value) { o.defaults = true; }},
         }},
        {"Outputs",
         {
             {"--out", PictureNames(formats), "the visible frame after the last message",
              [&](Value v) { o.out = v; }},
             {"--dump-indices", "FILE", "the W*H colour values (255: not drawn)",
              [&](Value v) { o.dumpIndices = v; }},
             {"--dump-palette", "FILE", "the 235 entries last animated (r,g,b)",
              [&](Value v) { o.dumpPalette = v; }},
             {"--gif", "FILE.gif", gifHelp("an animated GIF of the run (needs --seconds and --fps)"),
              [&](Value v) { o.gif = v; }},
             command_line::NumberOption("--fps", "F", gifHelp("GIF frames a second of virtual time, 1-100"),
                                        o.fps, 1u, 100u),
         }},
    };
}

} // namespace

// A const at namespace scope has internal linkage unless declared otherwise; the extern
// declaration in the header is what makes this one usable from other files.
const char* const PpmOnlyNote =
    "this build writes PPM pictures (--out NAME.ppm) and the raw dumps only, not PNG or GIF";

// The options and given here are never read; they only give the table's handlers something to
// refer to.
std::string RenderUsage(OutputFormats formats) {
    RenderOptions options;
    Given given;
    const std::string outputs =
        "                    --out " + PictureNames(formats) +
        " [--dump-indices FILE] [--dump-palette FILE]\n" +
        (formats.pngAndGif ? "                    [--gif FILE.gif --fps F --seconds S]\n" : "");
    return command_line::HelpText(
        "usage: vorla-render --size WxH --start-tick T0 --ms-per-timer M (--timers N | --seconds S)\n"
        "                    [--set Key=Value ...] [--defaults] [--display palette|truecolor]\n" +
            outputs +
            "Renders the saver headless on a virtual clock: the start-up at tick T0, then timer message k\n"
            "at tick T0 + k*M.\n",
        Options(options, given, formats), "Settings (Key): " + command_line::SettingKeyList() + ".\n");
}

// Help and version return before any check, so "--help" works without the required options. The
// order of the checks decides which complaint a command line with several mistakes gets.
RenderOptions ParseRenderOptions(int argc, char** argv, OutputFormats formats) {
    RenderOptions options;
    Given given;
    switch (command_line::ParseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                       Options(options, given, formats))) {
    case command_line::Outcome::Help:
        options.help = true;
        return options;
    case command_line::Outcome::Version:
        options.version = true;
        return options;
    case command_line::Outcome::Run:
        break;
    }
    if (!given.size) throw UsageError("missing --size WxH");
    if (!given.tick) throw UsageError("missing --start-tick T0");
    if (!given.ms) throw UsageError("missing --ms-per-timer M");
    // Equal flags mean that both or neither were given, so one comparison refuses both cases.
    if (given.timers == given.seconds) throw UsageError("give exactly one of --timers N and --seconds S");
    // The product is taken in 64 bits, as S * 1000 can exceed 32. The division rounds down: S = 10
    // and M = 55 give 10000 / 55 = 181 messages, the last at T0 + 9955.
    if (given.seconds) options.timers = uint64_t{options.seconds} * 1000u / options.msPerTimer;
    if (options.out.empty() && options.gif.empty())
        throw UsageError("missing --out " + PictureNames(formats));
    if (!options.out.empty() && !EndsWith(options.out, ".png") && !EndsWith(options.out, ".ppm"))
        throw command_line::BadValue("--out", options.out, "a name that ends in .png or .ppm");
    // If --gif is empty here, --out is not, because the check for a missing output has already
    // thrown. A .png name passes the check on endings and is refused here, with the note on what
    // the build writes.
    if (!formats.pngAndGif && (!options.gif.empty() || !EndsWith(options.out, ".ppm")))
        throw UsageError(PpmOnlyNote);
    if (!options.dumpIndices.empty() && options.display != Display::Palette)
        throw UsageError("--dump-indices needs --display palette");
    // With --timers, options.seconds stays 0, so the GIF's length in seconds would be unknown even
    // if N * M came to whole seconds.
    if (!options.gif.empty()) {
        if (!given.seconds) throw UsageError("--gif needs --seconds S");
        if (options.fps == 0) throw UsageError("--gif needs --fps F");
        if (options.display != Display::Palette) throw UsageError("--gif needs --display palette");
    } else if (options.fps != 0) {
        throw UsageError("--fps is only used with --gif");
    }
    RefuseSharedOutputs(options);
    return options;
}

} // namespace vorla::render
