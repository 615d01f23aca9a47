// Flashes in the saver's picture, counted as WCAG 2.3.1 (three flashes or below threshold) defines
// them, on the frames of vorla-render's deterministic run (the picture every host shows):
//
// - a general flash is a pair of opposing changes in relative luminance of 0.1 or more where the
//   darker state is below 0.8; a red flash a pair of opposing changes of 20 or more in
//   max(0, R - G - B) x 320 (linear R, G, B) involving a saturated red, R / (R + G + B) >= 0.8;
// - content fails where, within any one second, more than three flashes fall on an area larger than
//   25% of a 10-degree visual field, which at a typical viewing distance is a third of the screen's
//   width by a third of its height (WCAG's 341 x 256 pixels of a 1024 x 768 screen), anywhere on it.
//
// A frame is taken after every timer message (every 10 ms of the virtual clock: more often than any
// display shows one, so no change between frames is missed). Each pixel of a grid (every Step-th
// pixel each way) follows its luminance and its red value; a change counts once it has moved Delta
// from the last extreme in the other direction. Every 100 ms, for each pixel, the changes of the
// last second are counted, and the figure of the frame is the largest count k such that more than
// 25% of some 10-degree field holds pixels with k or more changes: k / 2 flashes a second.
//
//   flash_analysis [--size WxH] [--seconds S] [--seeds T0,T0,...] [--effects 0,1,...] [--type N]
// Prints one markdown table row per effect and seed, and the worst of all.
#include "flash/flash_rules.h"
#include "platform/win32.h"
#include "saver/reset_every_module.h"
#include "tools/render_options.h"
#include "tools/render_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorla::flash;

constexpr int Step = 4;               // the grid's spacing in pixels
constexpr int MsPerFrame = 10;        // a frame after every timer message, 10 ms apart
constexpr int FigureEveryFrames = 10; // the area figure every 100 ms

struct Result {
    double generalFlashes = 0, redFlashes = 0; // the most a second over 25% of a field
    double atSecond = 0;
};

Result Analyse(int width, int height, uint32_t tick, int effect, int type, int seconds) {
    std::vector<std::string> args = {"flash_analysis", "--defaults",
                                     "--size",         std::to_string(width) + "x" + std::to_string(height),
                                     "--start-tick",   std::to_string(tick),
                                     "--ms-per-timer", std::to_string(MsPerFrame),
                                     "--timers",       std::to_string(seconds * 1000 / MsPerFrame),
                                     "--set",          "Effect=" + std::to_string(effect),
                                     "--set",          "Type=" + std::to_string(type),
                                     "--out",          "unused.ppm"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const vorla::render::RenderOptions options =
        vorla::render::ParseRenderOptions(static_cast<int>(argv.size()), argv.data());
    const int columns = width / Step, rows = height / Step;
    std::vector<Changes> luminance(static_cast<size_t>(columns) * rows), red(luminance.size());
    std::vector<int> counts(luminance.size());
    Result result;
    ResetEveryModule(); // each run a fresh saver process
    vorla::render::RenderRun run(options);
    run.Run(1, options.timers, [&](uint64_t k) {
        const ScreenView v = ViewScreen();
        Entry entries[256];
        for (int i = 0; i < 256; ++i) entries[i] = Measure(v.systemPalette[i]);
        const int frame = static_cast<int>(k);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const Entry& e = entries[v.indices[static_cast<size_t>(y * Step) * v.width + x * Step]];
                luminance[y * columns + x].Take(e.luminance, frame, LuminanceDelta, DarkerBelow);
                red[y * columns + x].Take(e.red, frame, RedDelta, 1e9);
            }
        if (frame % FigureEveryFrames != 0) return;
        for (auto [changes, figure] :
             {std::pair{&luminance, &result.generalFlashes}, std::pair{&red, &result.redFlashes}}) {
            for (size_t i = 0; i < counts.size(); ++i)
                counts[i] = (*changes)[i].CountWithin(frame, MsPerFrame);
            const double flashes = AreaFigure(counts, columns, rows) / 2.0;
            if (flashes > *figure) {
                *figure = flashes;
                if (figure == &result.generalFlashes) result.atSecond = frame * MsPerFrame / 1000.0;
            }
        }
    });
    vorla::render::EndRenderRun(run.Window());
    return result;
}

std::vector<int> Numbers(const std::string& list) {
    std::vector<int> numbers;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) numbers.push_back(std::stoi(item));
    return numbers;
}

} // namespace

int main(int argc, char** argv) {
    int width = 1920, height = 1080, seconds = 15, type = 4;
    std::vector<int> seeds = {1, 4660, 31337}, effects = {0, 1, 2, 3, 4};
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            if (arg == "--help") {
                std::puts("usage: flash_analysis [--size WxH] [--seconds S] [--seeds T0,...] [--effects "
                          "E,...] [--type N]");
                return 0;
            } else if (arg == "--size") {
                width = std::stoi(value);
                height = std::stoi(value.substr(value.find('x') + 1));
            } else if (arg == "--seconds") {
                seconds = std::stoi(value);
            } else if (arg == "--seeds") {
                seeds = Numbers(value);
            } else if (arg == "--effects") {
                effects = Numbers(value);
            } else if (arg == "--type") {
                type = std::stoi(value);
            } else {
                std::fprintf(stderr, "flash_analysis: unknown option %s (see --help)\n", arg.c_str());
                return 2;
            }
            ++i;
        }
        std::printf("| effect | start tick | general flashes/s | red flashes/s | worst at "
                    "|\n|---|---|---|---|---|\n");
        Result worst;
        for (int effect : effects)
            for (int seed : seeds) {
                const Result r = Analyse(width, height, static_cast<uint32_t>(seed), effect, type, seconds);
                std::printf("| %d | %d | %.1f | %.1f | %.1f s |\n", effect, seed, r.generalFlashes,
                            r.redFlashes, r.atSecond);
                std::fflush(stdout);
                worst.generalFlashes = std::max(worst.generalFlashes, r.generalFlashes);
                worst.redFlashes = std::max(worst.redFlashes, r.redFlashes);
            }
        std::printf(
            "\nworst: %.1f general flashes a second, %.1f red flashes a second, over more than 25%% of a "
            "10-degree field (%dx%d, %d s a run, type %d)\n",
            worst.generalFlashes, worst.redFlashes, width, height, seconds, type);
        return worst.generalFlashes > 3 || worst.redFlashes > 3 ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flash_analysis: %s\n", error.what());
        return 2;
    }
}
