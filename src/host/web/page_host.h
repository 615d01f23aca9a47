// The page's host: what the page's session keeps between the script's calls (the live saver's loop,
// the deterministic run and its outputs, the views it hands the script, the 2D presenter's frame).
// One object for the module's life, reached by the functions the script calls through Page().
#pragma once

#include "loop/saver_loop.h"
#include "platform/win32.h"
#include "tools/render_capture.h"
#include "tools/render_options.h"
#include "tools/render_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorla::host::web {

// The 2D presenter's frame: the display re-coloured into ImageData's r, g, b, a bytes.
struct RgbaFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t table[256] = {}; // the system palette as such pixels
};

struct PageHost {
    std::string settingsJson;
    std::string message; // the last error, one line
    HWND window = nullptr;
    std::optional<vorla::loop::SaverLoop> live; // the live saver's loop
    // The deterministic mode's outputs, as vorla-render writes them.
    vorla::render::RgbImage frame;
    std::vector<uint8_t> colourValues;
    std::vector<uint8_t> animatedEntries;
    std::vector<uint8_t> liveColourValues;
    vorla::render::RenderOptions render;
    std::optional<vorla::render::RenderRun> renderRun; // the deterministic run, between its slices
    uint64_t renderDone = 0; // timer messages of the deterministic run delivered so far
    uint64_t progress[2] = {};
    // Images started in this session, seen from the generator's row cursor.
    int32_t images = 0;
    int32_t lastRowCursor = 0;
    uint32_t lastComplete = 0;
    int32_t view[6] = {};
    int32_t changes[3] = {};
    std::vector<int32_t> status;
    RgbaFrame rgba;
};

PageHost& Page();

} // namespace vorla::host::web
