// One output's surface of the saver's picture: its role (a layer surface in the overlay or the
// background layer, or a full-screen toplevel where the compositor has no layer shell), its two
// wl_shm buffers and its share of presenting: on the surface's frame callback, the rows of its slice
// that changed are re-coloured into the free buffer and marked damaged.
#pragma once

#include "host/wayland/gles_painter.h"
#include "host/wayland/output_layout.h"
#include "platform/emu/gdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct wl_array;
struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_output;
struct wl_shm;
struct wl_shm_pool;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace vorla::host::wayland {

// The compositor's globals a surface is made with (null where the compositor lacks one).
struct WaylandGlobals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wp_viewporter* viewporter = nullptr;
};

enum class SurfaceRole {
    Overlay,    // -s: above every window and panel, the keyboard exclusively ours
    Background, // --wallpaper: below every window, no input
    Toplevel,   // -s without a layer shell: a full-screen window on the output
};

struct SurfaceCounts {
    long frames = 0;
    long long rowsUploaded = 0;
    long long bytesUploaded = 0;
    long recolouredFrames = 0;
    double recolourSeconds = 0;
};

class OutputSurface {
  public:
    // With gpu, the slice is drawn by it into an EGL window; else re-coloured into wl_shm buffers.
    // pictureWidth x pictureHeight is the whole picture's size.
    OutputSurface(const WaylandGlobals& globals, wl_output* output, const OutputSlice& slice,
                  SurfaceRole role, GlesPainter* gpu, int pictureWidth, int pictureHeight);
    ~OutputSurface();
    OutputSurface(const OutputSurface&) = delete;
    OutputSurface& operator=(const OutputSurface&) = delete;

    // Empty when the surface and its buffers were made, else why not.
    const std::string& Error() const { return error_; }
    wl_surface* Surface() const { return surface_; }
    // Its slice, with the size the surface is shown at (the compositor's configure may change it).
    const OutputSlice& Slice() const { return slice_; }
    // The size the compositor last configured the surface to (its units; 0 x 0 before that, or when
    // it left the size to the saver).
    int ConfiguredWidth() const { return configuredWidth_; }
    int ConfiguredHeight() const { return configuredHeight_; }
    // The compositor configured it (it may be shown), or took it away (closed it).
    bool Configured() const { return configured_; }
    bool Closed() const { return closed_; }
    // The compositor asked for a frame: the last one's frame callback came, or it was just configured.
    bool FrameWanted() const { return frameWanted_ && !closed_; }
    // A frame callback was asked for at least unseenMs before now and has not come (now and the
    // time are the tick count's).
    bool Unseen(uint32_t now, uint32_t unseenMs) const { return frame_ && now - frameAskedAt_ >= unseenMs; }

    // What changed on the emulated display (in its rows) since the last call.
    void NoteChanges(const emu::ScreenChanges& changes);
    // When the compositor asked for a frame (the last one's frame callback came, or the surface was
    // just configured) and something of the slice changed: re-colours the free buffer's stale rows,
    // attaches it with the changed rows damaged and asks for the next frame callback (with the GPU:
    // draws the slice, whose textures are up to date). False when nothing was committed.
    // now is the tick count, for Unseen.
    bool Present(const emu::ScreenView& view, const uint32_t table[256], uint32_t now);
    const SurfaceCounts& Counts() const { return counts_; }

  private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        uint8_t* pixels = nullptr;
        bool busy = false;          // the compositor holds it until its release event
        emu::ScreenChanges stale{}; // what the display changed since this buffer was last written
    };

    bool MakeBuffers(wl_shm* shm);
    // Shows the slice's buffers over width x height of the compositor's units, where the compositor
    // asks for another size than the output's logical one (GNOME's own layout at scale 2 configures
    // a full-screen window at half the logical size): through the viewport, else a buffer scale that
    // divides the slice exactly.
    void ShowAt(int width, int height);
    static void OnRelease(void* data, wl_buffer* buffer);
    static void OnFrameDone(void* data, wl_callback* callback, uint32_t time);
    static void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                                 uint32_t height);
    static void OnLayerClosed(void* data, zwlr_layer_surface_v1* layer);
    static void OnXdgConfigure(void* data, xdg_surface* surface, uint32_t serial);
    static void OnToplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width, int32_t height,
                                    wl_array* states);
    static void OnToplevelClose(void* data, xdg_toplevel* toplevel);

    OutputSlice slice_;
    GlesPainter* gpu_ = nullptr;
    std::unique_ptr<GlesPainter::Window> gpuWindow_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    std::string error_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    int configuredWidth_ = 0;
    int configuredHeight_ = 0;
    wl_callback* frame_ = nullptr;
    size_t bufferBytes_ = 0; // each buffer's own shared memory
    int stride_ = 0;
    Buffer buffers_[2];
    emu::ScreenChanges damage_{}; // what changed since the last commit
    bool configured_ = false;
    bool closed_ = false;
    bool frameWanted_ = false;
    uint32_t frameAskedAt_ = 0;
    SurfaceCounts counts_;
};

} // namespace vorla::host::wayland
