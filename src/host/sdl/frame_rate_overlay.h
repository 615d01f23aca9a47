// The frame-rate overlay (-fps, as xscreensaver's hacks have it): frames per second and the process's
// share of one CPU, measured over each second and drawn by the presenter in the window's bottom-left
// corner, over the picture. It never reaches the emulated display, so the saver's pixels stay its own.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorla::host::sdl {

// Counts frames and reads the process's CPU time; a new text once a second.
class FrameRateMeter {
  public:
    // The presenter's frame count at tick nowMs; true when the text changed.
    bool Update(long frames, Uint32 nowMs);
    const std::string& Text() const { return text_; }

  private:
    bool started_ = false;
    Uint32 sinceMs_ = 0;
    long sinceFrames_ = 0;
    double sinceCpu_ = 0;
    std::string text_ = "FPS: ...";
};

// The text as rectangles in window pixels: first a black box behind it, then one rectangle for each
// lit dot of each character (a 5 x 7 font, scaled by scale), at the bottom-left of a window of
// windowHeight pixels. Characters outside the font are blank.
std::vector<SDL_Rect> OverlayRects(const std::string& text, int windowHeight, int scale);

// The rows [top, windowHeight) the overlay may cover, for presenters that redraw by rows.
int OverlayTop(int windowHeight, int scale);

// A scale that keeps the text readable on large windows: 1 up to 800 pixels high, then 2, 3, ...
int OverlayScale(int windowHeight);

} // namespace vorla::host::sdl
