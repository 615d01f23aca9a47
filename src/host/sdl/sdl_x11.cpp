/*
 * Unwraps an SDL window into its X11 handles, yielding nulls for any other.
 */
#include "host/sdl/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace vorla::host::sdl {

SdlX11 X11OfSdlWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL checks this version before filling info, so it is set first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return SdlX11{};
    return SdlX11{info.info.x11.display, info.info.x11.window};
}

} // namespace vorla::host::sdl
