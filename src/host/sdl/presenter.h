// Turns the emulated display (system-palette indices + the 256-entry system palette) into pixels in
// the saver's SDL window. Two ways: OpenGL does the lookup in a fragment shader (a palette change is a
// 1 KB upload, drawn rows upload only themselves); without OpenGL a CPU lookup fills the window's
// framebuffer.
#pragma once

#include "platform/emu/gdi.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace vorla::host {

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

// Window flags the GL presenter needs (SDL_WINDOW_OPENGL) when it is to be tried.
Uint32 GlWindowFlags();

// The GPU presenter for window, whose display is width x height; null (and *why set) when OpenGL 2.1
// or its shaders are not available, or when OpenGL renders in software and allowSoftware is false.
std::unique_ptr<Presenter> CreateGlPresenter(SDL_Window* window, int width, int height, bool allowSoftware,
                                             std::string* why);
// The CPU presenter; null (and *why set) when SDL cannot give the window a framebuffer.
std::unique_ptr<Presenter> CreateCpuPresenter(SDL_Window* window, int width, int height, std::string* why);
// The CPU lookup into a streaming texture of SDL's software renderer, else of another SDL renderer;
// null (and *why set) when SDL can make neither for the window.
std::unique_ptr<Presenter> CreateRendererPresenter(SDL_Window* window, int width, int height,
                                                   std::string* why);

// What the command line asks of the presenter.
enum class PresenterWish {
    Automatic, // OpenGL on a hardware renderer, else the CPU lookup, else OpenGL in software
    CpuOnly,   // --no-gl: never OpenGL for the lookup
    OpenGl,    // --gl: OpenGL first, even when it renders in software
};

// Tries the presenters in turn and returns the first that works: OpenGL on a hardware renderer (or
// any OpenGL with --gl), the window's own surface where the video driver has one (X11), a streaming
// texture of an SDL renderer, and OpenGL / OpenGL ES in software. Null when none works; *why then
// names every attempt and its reason (with a presenter: the attempts that failed before it).
// noGlWhy says why the window was made without OpenGL, when it was.
std::unique_ptr<Presenter> CreatePresenter(SDL_Window* window, int width, int height, PresenterWish wish,
                                           const std::string& noGlWhy, std::string* why);

} // namespace vorla::host
