// The presenters of the saver's SDL window (see present/presenter.h). Two ways: OpenGL does the
// lookup in a fragment shader (a palette change is a 1 KB upload, drawn rows upload only themselves);
// without OpenGL a CPU lookup fills the window's framebuffer (SDL's, or an X11 image of the window's
// own visual: host/x11/presenter_x11_image.h).
#pragma once

#include "present/presenter.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace vorla::host::sdl {

// Whether window's display (an X11 visual of fewer than 15 bits or a colour map, or such an SDL
// pixel format) cannot show a true-colour picture at all; *why then says so.
bool DisplayHasTooFewColours(SDL_Window* window, std::string* why);

// Window flags the GL presenter needs (SDL_WINDOW_OPENGL) when it is to be tried.
Uint32 GlWindowFlags();

// The GPU presenter for window, whose display is width x height; null (and *why set) when OpenGL 2.1
// or its shaders are not available, or when OpenGL renders in software and allowSoftware is false.
std::unique_ptr<present::Presenter> CreateGlPresenter(SDL_Window* window, int width, int height,
                                                      bool allowSoftware, std::string* why);
// The CPU presenter; null (and *why set) when SDL cannot give the window a framebuffer.
std::unique_ptr<present::Presenter> CreateCpuPresenter(SDL_Window* window, int width, int height,
                                                       std::string* why);
// The CPU lookup into a streaming texture of SDL's software renderer, else of another SDL renderer;
// null (and *why set) when SDL can make neither for the window.
std::unique_ptr<present::Presenter> CreateRendererPresenter(SDL_Window* window, int width, int height,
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
std::unique_ptr<present::Presenter> CreatePresenter(SDL_Window* window, int width, int height,
                                                    PresenterWish wish, const std::string& noGlWhy,
                                                    std::string* why);

} // namespace vorla::host::sdl
