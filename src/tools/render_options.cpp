#include "tools/render_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace vorla::render {
namespace {

constexpr int MaxSide = 16384;
const char* const SettingKeys[] = {"NumPts", "Density", "Type", "Delay", "Effect", "Tweak", "Shifted"};

template <typename T> std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

void ParseSize(std::string_view text, RenderOptions& options) {
    const size_t x = text.find_first_of("xX");
    const auto w = x == std::string_view::npos ? std::nullopt : ParseNumber<int>(text.substr(0, x));
    const auto h = x == std::string_view::npos ? std::nullopt : ParseNumber<int>(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > MaxSide || *h > MaxSide)
        throw UsageError("bad --size '" + std::string(text) + "': expected WxH with 1 <= W, H <= 16384");
    options.width = *w;
    options.height = *h;
}

void ParseSetting(std::string_view text, RenderOptions& options) {
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        throw UsageError("bad --set '" + std::string(text) + "': expected Key=Value");
    const std::string key = Lower(text.substr(0, eq));
    const char* canonical = nullptr;
    for (const char* k : SettingKeys)
        if (Lower(k) == key) canonical = k;
    if (!canonical)
        throw UsageError("unknown setting '" + std::string(text.substr(0, eq)) +
                         "': one of NumPts, Density, Type, Delay, Effect, Tweak, Shifted");
    const auto value = ParseNumber<int32_t>(text.substr(eq + 1));
    if (!value)
        throw UsageError("bad value in --set '" + std::string(text) + "': expected a decimal integer");
    options.overrides.emplace_back(canonical, *value);
}

template <typename T> T RequireNumber(std::string_view option, std::string_view text, T least) {
    const auto value = ParseNumber<T>(text);
    if (!value || *value < least)
        throw UsageError("bad value '" + std::string(text) + "' for " + std::string(option));
    return *value;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && Lower(text.substr(text.size() - suffix.size())) == suffix;
}

} // namespace

const char* RenderUsage() {
    return "usage: vorla-render --size WxH --start-tick T0 --ms-per-timer M (--timers N | --seconds S)\n"
           "                    [--set Key=Value ...] [--defaults] [--display palette|truecolor]\n"
           "                    --out FILE.png|FILE.ppm [--dump-indices FILE] [--dump-palette FILE]\n"
           "                    [--gif FILE.gif --fps F --seconds S]\n"
           "Renders the saver headless on a virtual clock: the start-up at tick T0, then timer message k\n"
           "at tick T0 + k*M. --seconds S runs S*1000/M messages. --set overrides a setting for this run\n"
           "(NumPts, Density, Type, Delay, Effect, Tweak, Shifted); --defaults ignores the settings file.\n"
           "--dump-indices writes W*H colour values (255: not drawn), --dump-palette the 235 entries last\n"
           "animated (r,g,b). --gif records one frame every 1000/F ms of virtual time.\n";
}

RenderOptions ParseRenderOptions(int argc, char** argv) {
    RenderOptions options;
    bool haveSize = false, haveTick = false, haveMs = false, haveTimers = false, haveSeconds = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--defaults") {
            options.defaults = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) throw UsageError("unexpected argument '" + std::string(arg) + "'");
        if (i + 1 >= argc) throw UsageError("missing value after " + std::string(arg));
        const std::string_view value = argv[++i];
        if (arg == "--size") {
            ParseSize(value, options);
            haveSize = true;
        } else if (arg == "--start-tick") {
            options.startTick = RequireNumber<uint32_t>(arg, value, 0);
            haveTick = true;
        } else if (arg == "--ms-per-timer") {
            options.msPerTimer = RequireNumber<uint32_t>(arg, value, 1);
            haveMs = true;
        } else if (arg == "--timers") {
            options.timers = RequireNumber<uint64_t>(arg, value, 0);
            haveTimers = true;
        } else if (arg == "--seconds") {
            options.seconds = RequireNumber<uint32_t>(arg, value, 0);
            haveSeconds = true;
        } else if (arg == "--set") {
            ParseSetting(value, options);
        } else if (arg == "--display") {
            if (value == "palette")
                options.display = Display::Palette;
            else if (value == "truecolor" || value == "truecolour")
                options.display = Display::TrueColour;
            else
                throw UsageError("bad --display '" + std::string(value) + "': palette or truecolor");
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--dump-indices") {
            options.dumpIndices = value;
        } else if (arg == "--dump-palette") {
            options.dumpPalette = value;
        } else if (arg == "--gif") {
            options.gif = value;
        } else if (arg == "--fps") {
            options.fps = RequireNumber<uint32_t>(arg, value, 1);
            if (options.fps > 100)
                throw UsageError("bad value '" + std::string(value) + "' for --fps: 1-100");
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "' (see --help)");
        }
    }
    if (!haveSize) throw UsageError("missing --size WxH");
    if (!haveTick) throw UsageError("missing --start-tick T0");
    if (!haveMs) throw UsageError("missing --ms-per-timer M");
    if (haveTimers == haveSeconds) throw UsageError("give exactly one of --timers N and --seconds S");
    if (haveSeconds) options.timers = uint64_t{options.seconds} * 1000u / options.msPerTimer;
    if (options.out.empty() && options.gif.empty()) throw UsageError("missing --out FILE.png|FILE.ppm");
    if (!options.out.empty() && !EndsWith(options.out, ".png") && !EndsWith(options.out, ".ppm"))
        throw UsageError("bad --out '" + options.out + "': the name must end in .png or .ppm");
    if (!options.dumpIndices.empty() && options.display != Display::Palette)
        throw UsageError("--dump-indices needs --display palette");
    if (!options.gif.empty()) {
        if (!haveSeconds) throw UsageError("--gif needs --seconds S");
        if (options.fps == 0) throw UsageError("--gif needs --fps F");
        if (options.display != Display::Palette) throw UsageError("--gif needs --display palette");
    } else if (options.fps != 0) {
        throw UsageError("--fps is only used with --gif");
    }
    return options;
}

} // namespace vorla::render
