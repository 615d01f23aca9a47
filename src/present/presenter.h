// What every presenter does: turns the emulated display (system-palette indices + the 256-entry
// system palette) into pixels in a window, and counts what it did. The presenters themselves live
// with their window systems (host/sdl: OpenGL, SDL's window surface and renderers; host/x11: X11
// images and colour maps); this interface knows none of them.
#pragma once

#include "platform/emu/gdi.h"

#include <string>

namespace vorla::present {

struct PresenterStats {
    long frames = 0;             // frames presented
    long paletteUploads = 0;     // frames whose system palette changed
    long long bytesUploaded = 0; // bytes handed to the GPU / written into the streaming texture
    long long rowsUploaded = 0;
    // The CPU presenter's own timing of whole-frame re-colouring, and (when measuring) of a memcpy of
    // the same 32-bit frame in the same process, for comparing the two.
    long recolouredFrames = 0;
    double recolourSeconds = 0;
    long copiedFrames = 0;
    double copySeconds = 0;
};

class Presenter {
  public:
    virtual ~Presenter() = default;
    // Brings the window up to date with the display. changes says what changed since the last call;
    // with no changes the picture is shown again as it is (the window was exposed or resized).
    virtual void Present(const vorla::emu::ScreenView& view, const vorla::emu::ScreenChanges& changes) = 0;
    virtual const char* Name() const = 0;
    const PresenterStats& Stats() const { return stats_; }
    // For the first few whole frames, also time a memcpy of the frame (a reference for --stats), so
    // that a measurement after the first second counts the saver's own work alone.
    void MeasureCopies(bool on) { measureCopies_ = on; }
    // The frame-rate overlay's text (-fps), drawn over the picture from the next frame on; empty for
    // none.
    void SetOverlay(std::string text) { overlay_ = std::move(text); }

  protected:
    PresenterStats stats_;
    bool measureCopies_ = false;
    std::string overlay_;
};

} // namespace vorla::present
