// A Wayland client that holds idleness off as a video player does: a visible 200x200 toplevel with
// zwp_idle_inhibit_manager_v1's inhibitor on its surface. Prints "inhibiting" once the compositor
// shows the surface, and holds until it is killed. Exit 77 when the compositor offers no inhibitor.
#include "idle-inhibit-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// Global fills these four during main's first roundtrip; one still null afterwards was not
// announced by the compositor.
wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* shell = nullptr;
zwp_idle_inhibit_manager_v1* inhibitors = nullptr;
bool configured = false;

// Runs once for each global the compositor announces, binding those whose interface name matches
// and ignoring the rest. The last argument to wl_registry_bind is the protocol version this client
// speaks.
void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (!std::strcmp(interface, wl_compositor_interface.name))
        compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (!std::strcmp(interface, wl_shm_interface.name))
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (!std::strcmp(interface, xdg_wm_base_interface.name))
        shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (!std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name))
        inhibitors = static_cast<zwp_idle_inhibit_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

// Puts the pixels in an anonymous memory file whose descriptor the compositor maps too. XRGB8888
// takes 4 bytes a pixel, so 200x200 gives a stride of 800 and a size of 160000 bytes.
wl_buffer* GreyBuffer(int width, int height) {
    const int stride = width * 4, size = stride * height;
    const int fd = memfd_create("inhibitor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Every byte alike makes red, green and blue equal, hence grey; the format ignores the fourth
    // byte.
    std::memset(pixels, 0x80, size);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when it
    // queued the request, so both can go here.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "idle_inhibitor: no Wayland compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener = {Global, [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &registryListener, nullptr);
    // Returns once the compositor has answered everything sent so far, so the globals have been
    // announced by then.
    wl_display_roundtrip(display);
    if (!inhibitors) {
        std::fprintf(stderr, "idle_inhibitor: the compositor offers no zwp_idle_inhibit_manager_v1\n");
        return 77;
    }
    if (!compositor || !shm || !shell) return 1;
    // A client that leaves pings unanswered may be treated as hung.
    static const xdg_wm_base_listener shellListener = {
        [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};
    xdg_wm_base_add_listener(shell, &shellListener, nullptr);

    wl_surface* surface = wl_compositor_create_surface(compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(shell, surface);
    static const xdg_surface_listener surfaceListener = {[](void*, xdg_surface* s, uint32_t serial) {
        xdg_surface_ack_configure(s, serial);
        configured = true;
    }};
    xdg_surface_add_listener(shellSurface, &surfaceListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_set_title(toplevel, "idle inhibitor");
    zwp_idle_inhibit_manager_v1_create_inhibitor(inhibitors, surface);
    // This first commit carries no buffer: it asks for the initial configure, which xdg-shell
    // requires to be acknowledged before a buffer is attached.
    wl_surface_commit(surface);
    while (!configured && wl_display_dispatch(display) >= 0) {
    }
    wl_surface_attach(surface, GreyBuffer(200, 200), 0, 0);
    wl_surface_damage(surface, 0, 0, 200, 200);
    wl_surface_commit(surface);
    // Makes sure the compositor has handled the commit with the buffer before the line below
    // reports it.
    wl_display_roundtrip(display);
    std::printf("inhibiting\n");
    // Into a pipe stdout is fully buffered, and the loop below would keep the line from its
    // reader.
    std::fflush(stdout);
    // Blocks for events, still answering pings, until the connection fails.
    while (wl_display_dispatch(display) >= 0) {
    }
    (void)toplevel;
    return 0;
}
