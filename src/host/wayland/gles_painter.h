// The GPU lookup on Wayland: an EGL context of OpenGL ES 2 on the compositor's display, the
// emulated display in an 8-bit luminance texture and the system palette in a 256 x 1 one, looked up
// by the shader every GL presenter shares (present/palette_shader.h). One texture serves every
// output; each output's EGL window shows its slice. A palette change uploads 1 KB, drawn rows only
// themselves.
#pragma once

#include "host/wayland/output_layout.h"
#include "platform/emu/gdi.h"

#include <memory>
#include <string>

struct wl_display;
struct wl_surface;

namespace vorla::host::wayland {

class GlesPainter {
  public:
    // The painter for a display of width x height on the compositor; null (and *why) where EGL, OpenGL
    // ES 2 or its shaders are missing, the display is larger than its textures may be, (unless
    // allowSoftware) it renders in software, which costs more than the CPU lookup, or the process has
    // an address-space limit (then no driver is loaded).
    static std::unique_ptr<GlesPainter> Open(wl_display* display, int width, int height, bool allowSoftware,
                                             std::string* why);
    virtual ~GlesPainter() = default;
    // "GL_RENDERER" as the driver names itself.
    virtual const std::string& Renderer() const = 0;

    // An output's EGL window on surface, of the slice's size; null (and *why) when EGL cannot make it.
    class Window {
      public:
        virtual ~Window() = default;
    };
    virtual std::unique_ptr<Window> MakeWindow(wl_surface* surface, const OutputSlice& slice,
                                               std::string* why) = 0;

    // Brings the textures up to date with the display (once per present, for every window).
    virtual void Upload(const emu::ScreenView& view, const emu::ScreenChanges& changes) = 0;
    // Draws the window's slice of the picture (pictureWidth x pictureHeight) and hands it to the
    // compositor (a commit of the surface).
    virtual void Draw(Window& window, int pictureWidth, int pictureHeight) = 0;
};

} // namespace vorla::host::wayland
