// The X11 side of an SDL window, as SDL_GetWindowWMInfo tells it: the code of host/x11 takes X11
// connections and window ids, never SDL windows.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

struct SDL_Window;

namespace vorla::host::sdl {

struct SdlX11 {
    Display* display = nullptr; // SDL's own connection
    Window window = 0;
};
// The X11 connection and window of window; both null when it is not an X11 window (Wayland).
SdlX11 X11OfSdlWindow(SDL_Window* window);
// The X11 id of an SDL window, or 0 when it is not an X11 window.
inline uint64_t X11WindowOf(SDL_Window* window) {
    return static_cast<uint64_t>(X11OfSdlWindow(window).window);
}

} // namespace vorla::host::sdl
