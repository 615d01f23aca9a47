// The functions the page's script calls: the settings description, the deterministic render on the
// virtual clock (the protocol of vorla-render), the live saver on the saver loop and the browser's
// clock, and the emulated display for the page's presenter. Numbers and pointers into the module's memory
// cross as 32-bit integers; texts as NUL-terminated UTF-8.
#include "command_line/options.h"
#include "host/web/page_host.h"
#include "host/web/settings_description.h"
#include "loop/saver_loop.h"
#include "loop/saver_window_cycle.h"
#include "loop/settings_overrides.h"
#include "pattern/pattern_generator.h"
#include "platform/win32.h"
#include "saver/reset_every_module.h"
#include "settings/saver_shell.h"
#include "settings/settings_store.h"
#include "tools/render_capture.h"
#include "tools/render_memory.h"
#include "tools/render_options.h"
#include "tools/render_run.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorla::host::web::Page;

std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text ? text : "");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

void EndSession() {
    if (Page().window) DestroyWindow(Page().window); // the saver stops its timer and tears down
    Page().window = nullptr;
    Page().live.reset();
    Page().renderRun.reset();
    SetFixedTimerPeriod(0); // the deterministic run's timer period ends with it
    if (HasScreen()) DestroyScreen();
}

// A fresh saver process: every module back to its start state.
void BeginSession() {
    EndSession();
    ResetEveryModule();
    Page().images = 0;
    Page().lastRowCursor = 0;
    Page().lastComplete = 0;
}

void NoteImages() {
    const PatternGeneratorState& g = PatternGenerator;
    if (!g.buffersReady) return;
    if ((Page().lastComplete && !g.imageComplete) || g.rowCursor < Page().lastRowCursor || Page().images == 0)
        ++Page().images;
    Page().lastComplete = g.imageComplete;
    Page().lastRowCursor = g.rowCursor;
}

// The browser's clock (performance.now()), in wrapping milliseconds.
DWORD BrowserTick() {
    return static_cast<DWORD>(static_cast<uint64_t>(emscripten_get_now()));
}

} // namespace

vorla::host::web::PageHost& vorla::host::web::Page() {
    static PageHost host;
    return host;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* vorla_settings_description() {
    if (Page().settingsJson.empty()) Page().settingsJson = vorla::host::web::SettingsDescriptionJson();
    return Page().settingsJson.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* vorla_message() {
    return Page().message.c_str();
}

// The deterministic mode, in parts so that a long run does not hold the page: vorla_render_begin
// takes vorla-render's arguments as a list (argc texts at argv) and runs the start-up; returns 0,
// or 2 (and the message) for arguments vorla-render would refuse. vorla_render_step then runs up to
// count timer messages a call, and returns 1 while more remain, 0 once the run is done and its
// outputs are captured. The display stays up for the presenter until the next session.
EMSCRIPTEN_KEEPALIVE int vorla_render_begin(int argc, char** argv) {
    BeginSession();
    std::vector<char*> args{const_cast<char*>("vorla-render")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    try {
        Page().render = vorla::render::ParseRenderOptions(static_cast<int>(args.size()), args.data());
        vorla::render::NeedingMemory("the " + vorla::render::RenderSize(Page().render) + " display",
                                     vorla::render::DisplayBytes(Page().render),
                                     [] { Page().renderRun.emplace(Page().render); });
    } catch (const std::exception& error) {
        Page().message = error.what();
        return 2;
    }
    Page().window = Page().renderRun->Window();
    NoteImages();
    Page().renderDone = 0;
    return 0;
}

// Returns 2 (and the message) when the run's memory does not fit, as vorla-render words it.
EMSCRIPTEN_KEEPALIVE int vorla_render_step(int count) {
    const uint64_t total = Page().render.timers;
    const std::string size = vorla::render::RenderSize(Page().render);
    const uint64_t pixels = vorla::render::RenderPixels(Page().render);
    try {
        if (Page().renderDone < total && count > 0) {
            const uint64_t last = total - Page().renderDone > static_cast<uint64_t>(count)
                                      ? Page().renderDone + static_cast<uint64_t>(count)
                                      : total;
            Page().renderRun->Run(Page().renderDone + 1, last, [](uint64_t) { NoteImages(); });
            Page().renderDone = last;
        }
        if (Page().renderDone < total) return 1;
        vorla::render::NeedingMemory("the " + size + " picture", pixels * vorla::render::RgbBytesPerPixel,
                                     [] { Page().frame = vorla::render::CaptureFrame(); });
        vorla::render::NeedingMemory("the " + size + " colour values", pixels,
                                     [] { Page().colourValues = vorla::render::CaptureColourValues(); });
    } catch (const std::exception& error) {
        Page().message = error.what();
        return 2;
    }
    Page().animatedEntries = vorla::render::CaptureAnimatedEntries();
    return 0;
}

// {timer messages run, timer messages in all} of the deterministic run, as 64-bit counts.
EMSCRIPTEN_KEEPALIVE const uint64_t* vorla_render_progress() {
    Page().progress[0] = Page().renderDone;
    Page().progress[1] = Page().render.timers;
    return Page().progress;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* vorla_render_frame() {
    return Page().frame.rgb.data();
}
EMSCRIPTEN_KEEPALIVE int vorla_render_frame_size() {
    return static_cast<int>(Page().frame.rgb.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* vorla_render_colour_values() {
    return Page().colourValues.data();
}
EMSCRIPTEN_KEEPALIVE int vorla_render_colour_values_size() {
    return static_cast<int>(Page().colourValues.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* vorla_render_animated_entries() {
    return Page().animatedEntries.data();
}
EMSCRIPTEN_KEEPALIVE int vorla_render_animated_entries_size() {
    return static_cast<int>(Page().animatedEntries.size());
}

// The live saver on the saver loop and the browser's clock, on a width x height palette display, with
// settingLines
// ("Key=Value", one a line) for this session. Returns 0 when it runs, 1 when the saver refused to
// start (it would not with the cursor at (0, 0)), 2 for a display it cannot make.
EMSCRIPTEN_KEEPALIVE int vorla_live_start(int width, int height, const char* settingLines) {
    BeginSession();
    if (width < 1 || height < 1) {
        Page().message = "the canvas has no area to draw in";
        return 2;
    }
    Page().live.emplace(BrowserTick);
    Page().live->TakeClock();
    std::vector<std::pair<std::string, std::string>> overrides;
    for (const std::string& line : Lines(settingLines)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) overrides.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    vorla::loop::ApplySettingOverrides(overrides);
    Page().window = vorla::loop::OpenSaverWindow(width, height, POINT{0, 0});
    if (!Page().window) return 1;
    vorla::loop::StartSaver(Page().window, *Page().live);
    NoteImages();
    return 0;
}

// One step of the live saver's loop at nowMs (performance.now()): every timer message that fell due
// since the last step, each at its own tick (missed periods replayed up to a second; while the page
// is not visible, in batches). The page presents what changed itself (vorla_take_changes). Returns
// the milliseconds until the loop wants the next step, or -1 when nothing runs.
EMSCRIPTEN_KEEPALIVE int vorla_live_step(double nowMs, int visible) {
    if (!Page().live) return -1;
    vorla::loop::SaverLoop& loop = *Page().live;
    const DWORD now = static_cast<DWORD>(static_cast<uint64_t>(nowMs));
    loop.SetVisible(visible != 0);
    const vorla::loop::StepResult step = loop.Step(now);
    NoteImages();
    if (!step.wakes) return -1;
    return static_cast<int>(vorla::loop::SaverLoop::WaitMs(step, now, 0x7FFFFFFF));
}

// {width, height, mode (0 palette, 1 true colour), indices, pixels, system palette}: the pointers
// stay valid until the next session.
EMSCRIPTEN_KEEPALIVE const int32_t* vorla_view() {
    const ScreenView v = ViewScreen();
    Page().view[0] = v.width;
    Page().view[1] = v.height;
    Page().view[2] = v.mode == DisplayMode::Palette8 ? 0 : 1;
    Page().view[3] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(v.indices));
    Page().view[4] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(v.pixels));
    Page().view[5] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(v.systemPalette));
    return Page().view;
}

// {palette changed, first row, last row (exclusive)} since the last call.
EMSCRIPTEN_KEEPALIVE const int32_t* vorla_take_changes() {
    const ScreenChanges c = TakeScreenChanges();
    Page().changes[0] = c.palette ? 1 : 0;
    Page().changes[1] = c.firstRow;
    Page().changes[2] = c.lastRow;
    return Page().changes;
}

// What runs, in the order of vorla_status; a flag is 0 or 1.
struct StatusField {
    const char* name;
    bool flag;
    int32_t (*value)();
};
const StatusField StatusFields[] = {
    {"images", false, [] { return Page().images; }}, // images started in this session
    {"imageComplete", true, [] { return static_cast<int32_t>(PatternGenerator.imageComplete); }},
    {"rowCursor", false, [] { return static_cast<int32_t>(PatternGenerator.rowCursor); }},
    {"rows", false, [] { return static_cast<int32_t>(PatternGenerator.rows); }},
    {"NumPts", false, [] { return static_cast<int32_t>(ImageParams.NumPts); }},
    {"Density", false, [] { return static_cast<int32_t>(ImageParams.Density); }},
    {"Type", false, [] { return static_cast<int32_t>(ImageParams.Type); }},
    {"Delay", false, [] { return static_cast<int32_t>(ImageParams.Delay); }},
    {"Effect", false, [] { return static_cast<int32_t>(SaverSettings.Effect); }},
    {"Tweak", false, [] { return static_cast<int32_t>(SaverSettings.Tweak); }},
    {"Shifted", false, [] { return static_cast<int32_t>(SaverSettings.Shifted); }},
    {"imageType", false,
     [] { return static_cast<int32_t>(PatternGenerator.imageType); }}, // of the current image
};

// The names of vorla_status's values, in order, a flag's with ":flag": "images,imageComplete:flag,...".
EMSCRIPTEN_KEEPALIVE const char* vorla_status_fields() {
    static const std::string names = [] {
        std::string list;
        for (const StatusField& f : StatusFields)
            list += (list.empty() ? "" : ",") + std::string(f.name) + (f.flag ? ":flag" : "");
        return list;
    }();
    return names.c_str();
}

EMSCRIPTEN_KEEPALIVE const int32_t* vorla_status() {
    std::vector<int32_t>& s = Page().status;
    s.clear();
    for (const StatusField& f : StatusFields) s.push_back(f.value());
    return s.data();
}

// The widest and tallest display there can be: the live page draws a larger window at this size,
// scaled.
EMSCRIPTEN_KEEPALIVE int vorla_max_screen_side() {
    return MaxScreenSide;
}

// The live page's reading of a setting's value (from its address, its storage, a preset, a
// wallpaper host's text), by the rule of vorla-render's numbers within the setting's range: "" and
// the value at *value, or the one-line reason it is refused.
EMSCRIPTEN_KEEPALIVE const char* vorla_setting_value(const char* key, const char* text, int32_t* value) {
    const SettingDescription* setting = vorla::command_line::FindSetting(key);
    if (!setting) return "no such setting";
    try {
        *value = vorla::command_line::SettingValueWithin(*setting, text);
        return "";
    } catch (const vorla::command_line::UsageError& error) {
        Page().message = error.what();
        return Page().message.c_str();
    }
}

// The colour values on the display now (width * height; 255 where nothing is drawn).
EMSCRIPTEN_KEEPALIVE const uint8_t* vorla_colour_values() {
    Page().liveColourValues = vorla::render::CaptureColourValues();
    return Page().liveColourValues.data();
}

} // extern "C"
