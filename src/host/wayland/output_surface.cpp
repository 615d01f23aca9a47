/*
 * Puts one slice of the picture on a Wayland surface, either through the GLES painter or by
 * re-colouring rows into two shared-memory buffers. The constructor ends in a commit without a
 * buffer; the configure that answers it sets frameWanted_, and only then can Present commit a
 * picture. After that the frame callback sets the pace: Present clears frameWanted_ and
 * OnFrameDone sets it again. Present works from what NoteChanges recorded, so changes must be
 * noted first: damage_ holds what the surface has not shown, each buffer's stale what that buffer
 * lacks.
 */
#include "host/wayland/output_surface.h"

#include "present/recolour.h"

#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"
#include <wayland-client.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace vorla::host::wayland {
namespace {

constexpr int BytesPerPixel = 4;
constexpr uint32_t AllEdges = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                              ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
// Placed over panels' exclusive zones instead of being moved out of them.
constexpr int32_t OverEveryZone = -1;
constexpr const char* LayerNamespace = "vorla";

const emu::ScreenChanges Everything{true, 0, 0};

} // namespace

// A failure returns early with error_ set and the remaining members null, so the caller must check
// Error() before using the surface; the destructor copes with the half-built state.
OutputSurface::OutputSurface(const WaylandGlobals& globals, wl_output* output, const OutputSlice& slice,
                             SurfaceRole role, GlesPainter* gpu, int pictureWidth, int pictureHeight)
    : slice_(slice), gpu_(gpu), pictureWidth_(pictureWidth), pictureHeight_(pictureHeight),
      viewporter_(globals.viewporter) {
    surface_ = wl_compositor_create_surface(globals.compositor);
    if (!surface_) {
        error_ = "the compositor made no surface";
        return;
    }
    // Both branches map buffer pixels to the compositor's units. A slice 3840 pixels wide shown
    // 2560 units wide needs the viewport, since 1.5 is no whole buffer scale.
    if (slice.viewport) {
        viewport_ = wp_viewporter_get_viewport(globals.viewporter, surface_);
        wp_viewport_set_destination(viewport_, slice.logicalWidth, slice.logicalHeight);
    } else {
        wl_surface_set_buffer_scale(surface_, slice.bufferScale);
    }
    if (role == SurfaceRole::Toplevel) {
        // libwayland keeps the pointer to a listener, not a copy, so the listener tables here are
        // static and outlive the constructor.
        static const xdg_surface_listener surfaceListener{OnXdgConfigure};
        // xdg_wm_base is bound at version 1: the later toplevel events never come.
        static const xdg_toplevel_listener toplevelListener{OnToplevelConfigure, OnToplevelClose, nullptr,
                                                            nullptr};
        xdgSurface_ = xdg_wm_base_get_xdg_surface(globals.wmBase, surface_);
        xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
        xdg_toplevel_set_title(toplevel_, "Kel Vorla");
        xdg_toplevel_set_app_id(toplevel_, "vorla");
        xdg_toplevel_set_fullscreen(toplevel_, output);
    } else {
        static const zwlr_layer_surface_v1_listener layerListener{OnLayerConfigure, OnLayerClosed};
        const bool overlay = role == SurfaceRole::Overlay;
        layer_ = zwlr_layer_shell_v1_get_layer_surface(globals.layerShell, surface_, output,
                                                       overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                                                               : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
                                                       LayerNamespace);
        zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
        zwlr_layer_surface_v1_set_anchor(layer_, AllEdges);
        // 0 x 0 leaves the size to the compositor, which the protocol allows only because opposite
        // edges are both anchored. The actual size arrives in OnLayerConfigure.
        zwlr_layer_surface_v1_set_size(layer_, 0, 0);
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, OverEveryZone);
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            layer_, overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                            : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        if (!overlay) {
            // A wallpaper takes no pointer input either: clicks belong to the desktop.
            wl_region* none = wl_compositor_create_region(globals.compositor);
            // A new region is empty and so accepts no input, whereas a null region would mean the
            // whole surface. The request copies it, so it can be destroyed straight after.
            wl_surface_set_input_region(surface_, none);
            wl_region_destroy(none);
        }
    }
    if (gpu_) {
        gpuWindow_ = gpu_->MakeWindow(surface_, slice_, &error_);
        if (!gpuWindow_) return;
        damage_ = Everything;
    } else if (!MakeBuffers(globals.shm)) {
        return;
    }
    // The first commit carries no buffer: it asks the compositor for the surface's configure.
    wl_surface_commit(surface_);
}

// The order matters: the GPU window goes before the surface it draws on, the toplevel before its
// xdg_surface, and the role objects before the wl_surface.
OutputSurface::~OutputSurface() {
    if (frame_) wl_callback_destroy(frame_);
    gpuWindow_.reset();
    for (Buffer& b : buffers_)
        if (b.buffer) wl_buffer_destroy(b.buffer);
    for (Buffer& b : buffers_)
        if (b.pixels) munmap(b.pixels, bufferBytes_);
    if (viewport_) wp_viewport_destroy(viewport_);
    if (layer_) zwlr_layer_surface_v1_destroy(layer_);
    if (toplevel_) xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
    if (surface_) wl_surface_destroy(surface_);
}

// Each buffer in a shared-memory file of its own, XRGB8888 (every compositor takes it): the
// re-colouring kernels' 0xAARRGGBB words are that format's pixels. A pool's size is a 32-bit
// count, and one buffer of the largest display (16384 x 16384) fills 2^30 bytes: two in one pool
// would pass it.
bool OutputSurface::MakeBuffers(wl_shm* shm) {
    stride_ = slice_.width * BytesPerPixel;
    // Widened before multiplying, so the product is not computed in int. A 3840 x 2160 slice has a
    // stride of 15360 and takes 33177600 bytes.
    bufferBytes_ = static_cast<size_t>(stride_) * slice_.height;
    static const wl_buffer_listener bufferListener{OnRelease};
    for (Buffer& b : buffers_) {
        const int fd = memfd_create("vorla-picture", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(bufferBytes_)) != 0) {
            // The message is built before close, which could change errno.
            error_ = std::string("cannot make shared memory for the picture (") + std::strerror(errno) + ")";
            if (fd >= 0) close(fd);
            return false;
        }
        void* memory = mmap(nullptr, bufferBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            error_ = std::string("cannot map the picture's shared memory (") + std::strerror(errno) + ")";
            close(fd);
            return false;
        }
        // Stored at once, so the destructor unmaps it even if making the second buffer fails.
        b.pixels = static_cast<uint8_t*>(memory);
        // The buffer keeps the pool's memory for the compositor; the pool itself may go at once.
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bufferBytes_));
        // The mapping does not need the descriptor any more, and libwayland duplicated it when the
        // request was queued.
        close(fd);
        b.buffer =
            wl_shm_pool_create_buffer(pool, 0, slice_.width, slice_.height, stride_, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        wl_buffer_add_listener(b.buffer, &bufferListener, this);
        b.stale = Everything;
    }
    damage_ = Everything;
    return true;
}

// Each change goes to both buffers as well as to damage_, because a frame written into one buffer
// leaves the other behind.
void OutputSurface::NoteChanges(const emu::ScreenChanges& changes) {
    if (!changes.any()) return;
    MergeChanges(damage_, changes);
    for (Buffer& b : buffers_) MergeChanges(b.stale, changes);
}

bool OutputSurface::Present(const emu::ScreenView& view, const uint32_t table[256], uint32_t now) {
    if (!frameWanted_ || closed_ || !view.indices) return false;
    // The rows count from the top of the slice, and last is exclusive.
    const RowSpan damaged = SliceRows(damage_, slice_.y, slice_.height);
    if (damaged.first >= damaged.last) return false;
    static const wl_callback_listener frameListener{OnFrameDone};
    if (gpuWindow_) {
        // Asked for before Draw, because a frame request belongs to the commit that follows it;
        // after the swap it would wait for another commit.
        frame_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_, &frameListener, this);
        frameAskedAt_ = now;
        gpu_->Draw(*gpuWindow_, pictureWidth_, pictureHeight_); // its swap commits the surface
        counts_.rowsUploaded += damaged.last - damaged.first;
        damage_ = emu::ScreenChanges{};
        frameWanted_ = false;
        ++counts_.frames;
        return true;
    }
    Buffer* target = nullptr;
    for (Buffer& b : buffers_)
        if (!b.busy) {
            target = &b;
            break;
        }
    if (!target) return false; // both still on the screen: the release event brings one back
    // What the buffer lacks can exceed what the screen lacks. If the second frame of a 1080-row
    // slice comes while the first buffer is held, the other buffer is re-coloured in all 1080
    // rows, yet with rows 30 to 39 changed since the first frame only 10 rows are damaged.
    const RowSpan stale = SliceRows(target->stale, slice_.y, slice_.height);
    if (stale.first < stale.last) {
        // The slice's top left pixel within the whole display, one byte a pixel: at x 1920, y 100
        // of a display 3840 wide it is index 385920.
        const uint8_t* slice = view.indices + static_cast<long>(slice_.y) * view.width + slice_.x;
        const auto start = std::chrono::steady_clock::now();
        // The source pointer stays at the slice's top, while the destination is already moved down
        // to the first stale row.
        present::RecolourRows(slice, view.width, slice_.width, stale.first, stale.last, table,
                              target->pixels + static_cast<long>(stale.first) * stride_, stride_);
        // Only whole slices are timed, so the seconds divided by recolouredFrames give the cost of
        // a full re-colouring.
        if (stale.last - stale.first == slice_.height) {
            counts_.recolourSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++counts_.recolouredFrames;
        }
        counts_.rowsUploaded += stale.last - stale.first;
        counts_.bytesUploaded += static_cast<long long>(stride_) * (stale.last - stale.first);
    }
    target->stale = emu::ScreenChanges{};
    // From here until OnRelease the pixels must not be written, since the compositor may be
    // reading them.
    target->busy = true;
    wl_surface_attach(surface_, target->buffer, 0, 0);
    // Damage in buffer pixels needs no conversion when ShowAt changes the scale or the viewport.
    wl_surface_damage_buffer(surface_, 0, damaged.first, slice_.width, damaged.last - damaged.first);
    frame_ = wl_surface_frame(surface_);
    frameAskedAt_ = now;
    wl_callback_add_listener(frame_, &frameListener, this);
    wl_surface_commit(surface_);
    damage_ = emu::ScreenChanges{};
    frameWanted_ = false;
    ++counts_.frames;
    return true;
}

// Both buffers share this listener, so the released one is found by its proxy.
void OutputSurface::OnRelease(void* data, wl_buffer* buffer) {
    auto* self = static_cast<OutputSurface*>(data);
    for (Buffer& b : self->buffers_)
        if (b.buffer == buffer) b.busy = false;
}

// A frame callback fires once. Clearing frame_ keeps the destructor from destroying it again and
// makes Unseen false until the next request.
void OutputSurface::OnFrameDone(void* data, wl_callback* callback, uint32_t) {
    auto* self = static_cast<OutputSurface*>(data);
    wl_callback_destroy(callback);
    self->frame_ = nullptr;
    self->frameWanted_ = true;
}

// The configured size is recorded even when nothing else changes, as the session reads it to spot
// a window laid over every output. A zero size leaves the current one in place.
void OutputSurface::ShowAt(int width, int height) {
    configuredWidth_ = width;
    configuredHeight_ = height;
    if (width <= 0 || height <= 0 || (width == slice_.logicalWidth && height == slice_.logicalHeight)) return;
    if (viewporter_) {
        // A surface may have only one viewport; asking for a second is a protocol error.
        if (!viewport_) viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
        // Undoes a scale the constructor may have set, so that the viewport alone decides the
        // size.
        wl_surface_set_buffer_scale(surface_, 1);
        // Without a viewporter only a whole, equal ratio works: a 3840 x 2160 slice configured to
        // 1920 x 1080 gets scale 2, while 2560 x 1440 leaves a remainder and changes nothing.
        wp_viewport_set_destination(viewport_, width, height);
    } else if (slice_.width % width == 0 && slice_.height % height == 0 &&
               slice_.width / width == slice_.height / height) {
        wl_surface_set_buffer_scale(surface_, slice_.width / width);
    } else {
        return; // shown at its own size, where the compositor places it
    }
    // Kept in step because pointer positions are mapped onto the picture through Slice().
    slice_.logicalWidth = width;
    slice_.logicalHeight = height;
}

void OutputSurface::OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                                     uint32_t width, uint32_t height) {
    auto* self = static_cast<OutputSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    self->ShowAt(static_cast<int>(width), static_cast<int>(height));
    // Only the first configure does this: on a later one, Present could overwrite frame_ while its
    // callback is still pending.
    if (!self->configured_) self->frameWanted_ = true; // the first picture goes up at once
    self->configured_ = true;
}

void OutputSurface::OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
    // Only noted here: Present then refuses to commit, and the session ends the saver when it next
    // checks Closed().
    static_cast<OutputSurface*>(data)->closed_ = true;
}

void OutputSurface::OnXdgConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* self = static_cast<OutputSurface*>(data);
    // The acknowledgement must precede the first commit that carries a buffer, which Present
    // cannot make until frameWanted_ is set below.
    xdg_surface_ack_configure(surface, serial);
    if (!self->configured_) self->frameWanted_ = true;
    self->configured_ = true;
}

// The size comes before the xdg_surface's configure, which the next commit answers.
void OutputSurface::OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    static_cast<OutputSurface*>(data)->ShowAt(width, height);
}

void OutputSurface::OnToplevelClose(void* data, xdg_toplevel*) {
    static_cast<OutputSurface*>(data)->closed_ = true;
}

} // namespace vorla::host::wayland
