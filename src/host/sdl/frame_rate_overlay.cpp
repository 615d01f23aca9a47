/*
 * Turns a running frame count and the process's CPU clock into a short text, and that text into
 * rectangles a presenter can fill. The meter keeps the readings that opened the current interval
 * and replaces them when it closes. The geometry functions keep no state: they depend only on the
 * text, window height and scale, so the same inputs give the same rectangles.
 */
#include "host/sdl/frame_rate_overlay.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace vorla::host::sdl {
namespace {

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
constexpr int Margin = 4; // pixels (before scaling) around the text and from the window's edges

struct Glyph {
    char c;
    uint8_t rows[GlyphHeight]; // bit 4 is the leftmost dot
};

constexpr Glyph Font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
};

// Null for a character without a glyph, such as the spaces in the meter's text.
const Glyph* Find(char c) {
    for (const Glyph& g : Font)
        if (g.c == c) return &g;
    return nullptr;
}

// CPU time summed over all threads of the process, so the percentage can pass 100.
double ProcessCpuSeconds() {
    std::timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) + cpu.tv_nsec / 1e9;
}

} // namespace

bool FrameRateMeter::Update(long frames, Uint32 nowMs) {
    // The first call only opens the interval; true gets the initial text drawn.
    if (!started_) {
        started_ = true;
        sinceMs_ = nowMs;
        sinceFrames_ = frames;
        sinceCpu_ = ProcessCpuSeconds();
        return true;
    }
    // Unsigned subtraction stays right when the tick counter wraps past zero.
    const Uint32 elapsed = nowMs - sinceMs_;
    if (elapsed < 1000) return false;
    const double cpu = ProcessCpuSeconds();
    // Divides by the real interval, not a nominal second: 90 frames in 1500 ms give 60.0.
    const double seconds = elapsed / 1000.0;
    char text[64];
    std::snprintf(text, sizeof text, "FPS: %.1f  CPU: %.1f%%", (frames - sinceFrames_) / seconds,
                  100.0 * (cpu - sinceCpu_) / seconds);
    // The next interval starts here even when the text comes out the same.
    sinceMs_ = nowMs;
    sinceFrames_ = frames;
    sinceCpu_ = cpu;
    const bool changed = text_ != text;
    text_ = text;
    return changed;
}

int OverlayScale(int windowHeight) {
    return std::max(1, windowHeight / 800 + 1);
}

int OverlayTop(int windowHeight, int scale) {
    // Same top edge as the box in OverlayRects, but held at 0 for short windows: height 1080 at
    // scale 2 gives 1080 - 19 * 2 = 1042.
    return std::max(0, windowHeight - (GlyphHeight + 3 * Margin) * scale);
}

std::vector<SDL_Rect> OverlayRects(const std::string& text, int windowHeight, int scale) {
    std::vector<SDL_Rect> rects;
    const int advance = (GlyphWidth + 1) * scale;
    const int boxHeight = (GlyphHeight + 2 * Margin) * scale;
    const int boxTop = windowHeight - Margin * scale - boxHeight;
    // The box must stay first, as the CPU presenter paints index 0 black and the rest white. One
    // margin unit is dropped because the last character's advance already ends in a blank column:
    // 8 characters at scale 1 give 48 + 7 = 55.
    rects.push_back(SDL_Rect{Margin * scale, boxTop,
                             static_cast<int>(text.size()) * advance + (2 * Margin - 1) * scale, boxHeight});
    const int top = boxTop + Margin * scale;
    int left = 2 * Margin * scale;
    for (char c : text) {
        if (const Glyph* g = Find(c)) {
            for (int y = 0; y < GlyphHeight; ++y)
                for (int x = 0; x < GlyphWidth; ++x)
                    if (g->rows[y] & (0x10 >> x))
                        rects.push_back(SDL_Rect{left + x * scale, top + y * scale, scale, scale});
        }
        // Advances for characters without a glyph too, which leaves their cell blank.
        left += advance;
    }
    return rects;
}

} // namespace vorla::host::sdl
