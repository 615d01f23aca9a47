// What a CPU-presented picture costs at the least on a Wayland compositor: a client that does what
// the saver's Wayland host does (an overlay layer surface on every output, two XRGB8888 wl_shm
// buffers each, a commit of the whole buffer damaged once every output's frame callback has come)
// but, instead of re-colouring, copies a picture coloured once at the start into the free buffer
// (one memcpy per output, as cold as the saver's writes). The compositor's CPU per picture under
// this client is the floor of the compositor's share of the saver's whole, and the client's the
// floor of the saver's: the Wayland counterpart of bench_two_copies.
//
//   bench_wayland_floor SERVER_PID [SECONDS [PACE_MS]]
//     On $WAYLAND_DISPLAY: pictures every PACE_MS (default 35, the saver's pace; 0: on every frame
//     callback) for SECONDS (default 10) after one second of settling; prints "compositor_ms C
//     client_ms K pictures N outputs O size WxH commits M", C: the CPU of every thread of SERVER_PID
//     per picture, K this process's (the copies, the requests and events), N the pictures shown
//     (every output's buffer committed), O the outputs covered, WxH the whole picture's size (the
//     outputs side by side), M the commits.
#include "process_cpu.h"

#include "wlr-layer-shell-unstable-v1-client.h"
#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int BytesPerPixel = 4;

double OwnCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Surface {
    wl_output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    int width = 0, height = 0;
    wl_buffer* buffers[2] = {};
    bool busy[2] = {};
    uint8_t* pixels[2] = {};
    std::vector<uint8_t> picture; // the pre-coloured slice, copied into the buffer of each picture
    size_t bytes = 0;
    int next = 0;
    bool configured = false;
    bool frameWanted = false;
};

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    std::vector<std::unique_ptr<Surface>> surfaces;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* c = static_cast<Client*>(data);
    const std::string is = interface;
    if (is == wl_compositor_interface.name) {
        c->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (is == wl_shm_interface.name) {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is == zwlr_layer_shell_v1_interface.name) {
        c->layerShell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (is == wl_output_interface.name) {
        auto s = std::make_unique<Surface>();
        s->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        c->surfaces.push_back(std::move(s));
    }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

void OnRelease(void* data, wl_buffer* buffer) {
    auto* s = static_cast<Surface*>(data);
    for (int i = 0; i < 2; ++i)
        if (s->buffers[i] == buffer) s->busy[i] = false;
}
const wl_buffer_listener BufferListener{OnRelease};

void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<Surface*>(data)->frameWanted = true;
}
const wl_callback_listener FrameListener{OnFrameDone};

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height) {
    auto* s = static_cast<Surface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (!s->configured) {
        s->width = static_cast<int>(width);
        s->height = static_cast<int>(height);
        s->frameWanted = true;
    }
    s->configured = true;
}
void OnLayerClosed(void*, zwlr_layer_surface_v1*) {}
const zwlr_layer_surface_v1_listener LayerListener{OnLayerConfigure, OnLayerClosed};

// Two buffers of the configured size and the slice's picture, coloured once (a gradient, so that no
// page is left zero).
bool MakeBuffers(Client& c, Surface& s) {
    const int stride = s.width * BytesPerPixel;
    s.bytes = static_cast<size_t>(stride) * s.height;
    for (int i = 0; i < 2; ++i) {
        const int fd = memfd_create("bench-floor", MFD_CLOEXEC);
        if (fd < 0) return false;
        void* memory = ftruncate(fd, static_cast<off_t>(s.bytes)) == 0
                           ? mmap(nullptr, s.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                           : MAP_FAILED;
        if (memory == MAP_FAILED) {
            close(fd);
            return false;
        }
        s.pixels[i] = static_cast<uint8_t*>(memory);
        auto* words = reinterpret_cast<uint32_t*>(memory);
        for (size_t p = 0; p < s.bytes / BytesPerPixel; ++p)
            words[p] = 0xff000000u | static_cast<uint32_t>(p * (i + 1));
        wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<int32_t>(s.bytes));
        close(fd);
        s.buffers[i] = wl_shm_pool_create_buffer(pool, 0, s.width, s.height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        wl_buffer_add_listener(s.buffers[i], &BufferListener, &s);
    }
    s.picture.assign(s.pixels[0], s.pixels[0] + s.bytes);
    return true;
}

// The picture copied into the free buffer (as the saver's re-colouring writes it), shown whole, damaged
// whole; false when both are still the compositor's.
bool Show(Surface& s) {
    const int i = s.busy[s.next] ? 1 - s.next : s.next;
    if (s.busy[i]) return false;
    std::memcpy(s.pixels[i], s.picture.data(), s.bytes);
    s.busy[i] = true;
    s.next = 1 - i;
    wl_surface_attach(s.surface, s.buffers[i], 0, 0);
    wl_surface_damage_buffer(s.surface, 0, 0, s.width, s.height);
    wl_callback_add_listener(wl_surface_frame(s.surface), &FrameListener, &s);
    wl_surface_commit(s.surface);
    s.frameWanted = false;
    return true;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc < 2 ? stderr : stdout,
                     "usage: bench_wayland_floor SERVER_PID [SECONDS [PACE_MS]]\n");
        return argc < 2 ? 2 : 0;
    }
    const long pid = std::strtol(argv[1], nullptr, 10);
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 10;
    const double pace = (argc > 3 ? std::max(0, std::atoi(argv[3])) : 35) / 1000.0;
    if (ProcessCpuSeconds(pid) < 0) {
        std::fprintf(stderr, "bench_wayland_floor: no process %ld to measure\n", pid);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_wayland_floor: cannot connect to the Wayland compositor\n");
        return 1;
    }
    Client c;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &c);
    wl_display_roundtrip(display);
    if (!c.compositor || !c.shm || !c.layerShell || c.surfaces.empty()) {
        std::fprintf(stderr,
                     "bench_wayland_floor: the compositor lacks wl_shm, the layer shell or outputs\n");
        return 1;
    }
    for (auto& s : c.surfaces) {
        s->surface = wl_compositor_create_surface(c.compositor);
        s->layer = zwlr_layer_shell_v1_get_layer_surface(c.layerShell, s->surface, s->output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "bench");
        zwlr_layer_surface_v1_add_listener(s->layer, &LayerListener, s.get());
        zwlr_layer_surface_v1_set_anchor(
            s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
        wl_surface_commit(s->surface);
    }
    wl_display_roundtrip(display);
    int width = 0, height = 0;
    for (auto& s : c.surfaces) {
        if (!s->configured || s->width <= 0 || s->height <= 0 || !MakeBuffers(c, *s)) {
            std::fprintf(stderr, "bench_wayland_floor: a surface was not configured or has no buffers\n");
            return 1;
        }
        width += s->width;
        height = std::max(height, s->height);
    }
    const double start = Now(), measureFrom = start + 1, end = measureFrom + seconds;
    double nextPicture = start, cpu0 = 0, own0 = 0;
    long pictures = 0, commits = 0;
    bool measuring = false;
    for (;;) {
        const double now = Now();
        if (!measuring && now >= measureFrom) {
            measuring = true;
            cpu0 = ProcessCpuSeconds(pid);
            own0 = OwnCpuSeconds();
            pictures = 0;
            commits = 0;
        }
        if (now >= end) break;
        // As the saver does: a picture when it is due and every output's frame callback has come.
        const bool ready =
            std::all_of(c.surfaces.begin(), c.surfaces.end(), [](const auto& s) { return s->frameWanted; });
        if (ready && now >= nextPicture) {
            bool shown = true;
            for (auto& s : c.surfaces) {
                const bool committed = Show(*s);
                commits += committed;
                shown = committed && shown;
            }
            if (shown) ++pictures;
            nextPicture = std::max(now, nextPicture + pace);
        }
        wl_display_flush(display);
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        const double wait = ready ? std::max(0.0, nextPicture - Now()) : end - Now();
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(std::min(wait, end - Now()) * 1000) + 1) > 0)
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
        if (wl_display_dispatch_pending(display) < 0) {
            std::fprintf(stderr, "bench_wayland_floor: the compositor closed the connection\n");
            return 1;
        }
    }
    const double cpu = ProcessCpuSeconds(pid) - cpu0, own = OwnCpuSeconds() - own0;
    if (pictures == 0) {
        std::fprintf(stderr, "bench_wayland_floor: no picture was shown\n");
        return 1;
    }
    std::printf("compositor_ms %.3f client_ms %.3f pictures %ld outputs %zu size %dx%d commits %ld\n",
                1000 * cpu / pictures, 1000 * own / pictures, pictures, c.surfaces.size(), width, height,
                commits);
    return 0;
}
