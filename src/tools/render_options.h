// The command line of vorla-render.
#pragma once

#include "command_line/options.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorla::render {

enum class Display { Palette, TrueColour };

struct RenderOptions {
    int width = 0;
    int height = 0;
    uint32_t startTick = 0;
    uint32_t msPerTimer = 0;
    uint64_t timers = 0;   // timer messages to run (from --timers, or --seconds x 1000 / ms-per-timer)
    uint32_t seconds = 0;  // --seconds as given (0 when --timers was used)
    bool defaults = false; // render with the default settings, not the user's
    std::vector<std::pair<SettingId, int32_t>> overrides; // from --set, in their order
    Display display = Display::Palette;
    std::string out; // .png or .ppm; may be empty when only a GIF is asked for
    std::string dumpIndices;
    std::string dumpPalette;
    std::string gif;
    uint32_t fps = 0;
    bool help = false;
    bool version = false;
};

// A command line that cannot be used: the message is one line for stderr.
using UsageError = command_line::UsageError;

// The pictures a build writes besides PPM and the raw dumps: PNG and the animated GIF where it has
// libpng and giflib (vorla-render.exe has neither). Its help offers only these, and its command
// line refuses the others with PpmOnlyNote.
struct OutputFormats {
    bool pngAndGif = true;
};
extern const char* const PpmOnlyNote;

RenderOptions ParseRenderOptions(int argc, char** argv, OutputFormats formats = {});
std::string RenderUsage(OutputFormats formats = {});

} // namespace vorla::render
