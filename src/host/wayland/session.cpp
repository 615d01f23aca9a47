#include "host/wayland/run_session.h"

#include "host/wayland/gles_painter.h"
#include "host/wayland/output_layout.h"
#include "host/wayland/output_surface.h"
#include "host/wayland/wayland_seat.h"
#include "loop/debug_log.h"
#include "loop/host_session.h"
#include "loop/saver_loop.h"
#include "platform/win32.h"
#include "present/recolour.h"

#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace vorla::host::wayland {
namespace {

// Where the colours are looked up.
enum class WaylandLookup {
    Automatic, // OpenGL ES on a hardware renderer, else the CPU
    Cpu,       // --no-gl
    Gpu,       // --gl: OpenGL ES even where it renders in software
};

struct WaylandRequest {
    bool wallpaper = false; // --wallpaper: the background layer, input never ends it
    std::string monitor;    // "" every output; a number counts outputs in announce order; else a name
    bool stats = false;     // --stats: the presenter's counters at exit and on SIGUSR1
    WaylandLookup lookup = WaylandLookup::Automatic;
};

WaylandRequest WaylandRequestOf(const loop::SaverRequest& saver) {
    WaylandRequest request;
    request.wallpaper = saver.place == loop::SaverPlace::Wallpaper;
    request.monitor =
        saver.monitorName.empty() && saver.monitor >= 0 ? std::to_string(saver.monitor) : saver.monitorName;
    request.stats = saver.stats;
    request.lookup = saver.noGl      ? WaylandLookup::Cpu
                     : saver.forceGl ? WaylandLookup::Gpu
                                     : WaylandLookup::Automatic;
    return request;
}

// The versions this host speaks (a compositor offering less is spoken to at its own).
constexpr uint32_t CompositorVersion = 4; // wl_surface.damage_buffer
constexpr uint32_t OutputVersion = 4;     // wl_output.name
constexpr uint32_t SeatVersion = 1;
constexpr uint32_t LayerShellVersion = 3;
constexpr uint32_t XdgOutputVersion = 3;
constexpr uint32_t WmBaseVersion = 1;
// Evdev codes of the keys and buttons the saver tells apart.
constexpr uint32_t EvdevEscape = 1;
constexpr uint32_t EvdevToXkb = 8; // an XKB keycode is the evdev code plus 8
constexpr uint32_t ButtonRight = 0x111;
constexpr uint32_t ButtonMiddle = 0x112;
constexpr WPARAM VirtualKeyEscape = 0x1B;
// The longest sleep without a timer due, so that a surface whose frame callbacks stopped is noticed.
constexpr DWORD LongestWaitWithoutTimerMs = 250;
// A surface whose frame callback has not come for this long is taken as unseen (covered, on an
// output that is off): the loop then delivers the saver's timers in its hidden batches.
constexpr DWORD UnseenAfterMs = 250;

using loop::Debug;

struct Output {
    uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    OutputInfo info;
    // What wl_output says; the logical rectangle comes from xdg-output where the compositor has it.
    int geometryX = 0, geometryY = 0, modeWidth = 0, modeHeight = 0;
    bool turned = false; // by a quarter turn: the mode's width is the output's height
    bool logicalKnown = false;
    bool done = false;
    bool* changed = nullptr; // the session's note that the outputs changed
};

loop::SessionOptions SessionOptionsOf(const WaylandRequest& request) {
    loop::SessionOptions options;
    options.policy = request.wallpaper ? loop::ClosePolicy::Never : loop::ClosePolicy::AnyInput;
    options.stats = request.stats;
    return options;
}

// The Wayland host of the session skeleton (loop/host_session.h).
struct Session final : loop::SessionHost {
    const WaylandRequest& request;
    loop::HostSession session;
    loop::SaverLoop& loop;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    WaylandGlobals globals;
    zxdg_output_manager_v1* outputManager = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    std::vector<std::unique_ptr<Output>> outputs; // in announce order
    bool outputsChanged = false;

    PictureLayout layout;
    std::vector<OutputInfo> layoutOutputs; // the outputs as they were when layout was made
    std::unique_ptr<GlesPainter> gpu;      // null: the CPU lookup into wl_shm buffers
    std::vector<std::unique_ptr<OutputSurface>> surfaces;
    long pictureFrames = 0; // pictures that went up on some output
    // Pictures every output of which re-coloured its whole slice, and the CPU seconds that took.
    long recolouredPictures = 0;
    double recolourSeconds = 0;
    const OutputSurface* pointerOn = nullptr;
    PointerPositions pointerPositions;
    // What --monitor follows (a number becomes its output's name once chosen).
    std::string monitor;
    // The compositor shows each window over all outputs (a kiosk): one window shows the picture.
    bool oneSurface = false;
    uint32_t table[256] = {};
    bool tableBuilt = false;
    std::string endReason;
    int code = 0;

    explicit Session(const WaylandRequest& r)
        : request(r), session(SessionOptionsOf(r)), loop(session.Loop()), monitor(r.monitor) {}
    ~Session() override;

    // ---- the skeleton's calls
    bool Open(loop::HostSession&) override;
    bool Wait(loop::HostSession&, int wakeFd, DWORD timeoutMs) override;
    bool Update(loop::HostSession&) override;
    DWORD LongestWaitMs() const override { return LongestWaitWithoutTimerMs; }
    loop::SessionStats Stats() const override;

    bool Connect();
    void WatchOutput(Output& output);
    std::vector<OutputInfo> OutputInfos() const;
    bool Start();
    void Stop();
    bool Gone(const std::string& why);
    void CheckOutputs();
    void CheckOneSurface();
    void EraseBackgroundOnce();
    std::string PresenterName() const {
        return gpu ? "wayland-gles (" + gpu->Renderer() + ")" : "wayland-shm";
    }
    void ShowFrame(const emu::ScreenChanges& changes);
    void TellLoop();
    void SendInput(UINT message, WPARAM wParam, LPARAM lParam) { session.SendInput(message, wParam, lParam); }
    SurfaceRole Role() const {
        return request.wallpaper    ? SurfaceRole::Background
               : globals.layerShell ? SurfaceRole::Overlay
                                    : SurfaceRole::Toplevel;
    }

    // ---- the compositor's events
    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void OnGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void OnSeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void OnWmPing(void* data, xdg_wm_base* base, uint32_t serial) {
        (void)data;
        xdg_wm_base_pong(base, serial);
    }
};

// ---- outputs

void OnOutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                      const char*, int32_t transform) {
    auto* o = static_cast<Output*>(data);
    o->geometryX = x;
    o->geometryY = y;
    o->turned = transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
                transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}
void OnOutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* o = static_cast<Output*>(data);
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    o->modeWidth = width;
    o->modeHeight = height;
}
void OnOutputScale(void* data, wl_output*, int32_t scale) {
    static_cast<Output*>(data)->info.scale = std::max(1, scale);
}
void OnOutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->info.name = name;
}
void OnOutputDescription(void*, wl_output*, const char*) {}

// The output's rectangle is complete: from xdg-output's logical one, else (a compositor without
// xdg-output) from its position and current mode at its scale.
void OnOutputDone(void* data, wl_output*) {
    auto* o = static_cast<Output*>(data);
    o->info.pixelWidth = o->turned ? o->modeHeight : o->modeWidth;
    o->info.pixelHeight = o->turned ? o->modeWidth : o->modeHeight;
    if (!o->logicalKnown) {
        o->info.x = o->geometryX;
        o->info.y = o->geometryY;
        o->info.width = o->info.pixelWidth / o->info.scale;
        o->info.height = o->info.pixelHeight / o->info.scale;
    }
    o->done = true;
    *o->changed = true;
}
const wl_output_listener OutputListener{OnOutputGeometry, OnOutputMode, OnOutputDone,
                                        OnOutputScale,    OnOutputName, OnOutputDescription};

void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->info.x = x;
    o->info.y = y;
    o->logicalKnown = true;
}
void OnLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* o = static_cast<Output*>(data);
    o->info.width = width;
    o->info.height = height;
    o->logicalKnown = true;
}
void OnXdgOutputDone(void* data, zxdg_output_v1*) {
    auto* o = static_cast<Output*>(data);
    o->done = true;
    *o->changed = true;
}
void OnXdgOutputName(void* data, zxdg_output_v1*, const char* name) {
    auto* o = static_cast<Output*>(data);
    if (o->info.name.empty()) o->info.name = name;
}
void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener XdgOutputListener{OnLogicalPosition, OnLogicalSize, OnXdgOutputDone,
                                                OnXdgOutputName, OnXdgOutputDescription};

void Session::WatchOutput(Output& output) {
    if (!outputManager || output.xdg) return;
    output.xdg = zxdg_output_manager_v1_get_xdg_output(outputManager, output.output);
    zxdg_output_v1_add_listener(output.xdg, &XdgOutputListener, &output);
}

std::vector<OutputInfo> Session::OutputInfos() const {
    std::vector<OutputInfo> infos;
    for (const auto& o : outputs)
        infos.push_back(o->done ? o->info : OutputInfo{o->info.name, 0, 0, 0, 0, 1});
    return infos;
}

// ---- input: any key, click or motion past the threshold ends -s, through the library's rules

void OnKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
    close(fd); // the saver tells keys apart by their codes alone
}
void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    static_cast<Session*>(data)->SendInput(WM_KEYDOWN,
                                           key == EvdevEscape ? VirtualKeyEscape : key + EvdevToXkb, 0);
}
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
const wl_keyboard_listener KeyboardListener{OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                            OnKey,    OnModifiers,     nullptr};

void MovePointer(Session* s, wl_fixed_t x, wl_fixed_t y) {
    if (!s->pointerOn) return;
    const DisplayPoint at =
        PointerOnPicture(s->pointerOn->Slice(), wl_fixed_to_double(x), wl_fixed_to_double(y));
    SetCursorPosition(at.x, at.y);
    Debug("the pointer at " + std::to_string(at.x) + "," + std::to_string(at.y));
    if (const auto motion = s->pointerPositions.Report(at))
        s->SendInput(WM_MOUSEMOVE, 0, MAKELPARAM(motion->x, motion->y));
}
// Every enter hides the pointer again (a compositor may show it between surfaces).
void OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
    auto* s = static_cast<Session*>(data);
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0); // hidden over the saver
    s->pointerOn = nullptr;
    for (const auto& surf : s->surfaces)
        if (surf->Surface() == surface) s->pointerOn = surf.get();
    s->pointerPositions.Enter(s->pointerOn);
    Debug("the pointer came onto " +
          std::string(s->pointerOn ? "a surface of the saver's" : "another surface") + "; hidden");
    MovePointer(s, x, y);
}
void OnPointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    auto* s = static_cast<Session*>(data);
    s->pointerOn = nullptr;
    s->pointerPositions.Leave();
}
void OnPointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    MovePointer(static_cast<Session*>(data), x, y);
}
void OnPointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
    const UINT message = button == ButtonRight    ? WM_RBUTTONDOWN
                         : button == ButtonMiddle ? WM_MBUTTONDOWN
                                                  : WM_LBUTTONDOWN;
    static_cast<Session*>(data)->SendInput(message, 0, 0);
}
void OnPointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
// The seat is bound at version 1: the later pointer events never come.
const wl_pointer_listener PointerListener{OnPointerEnter, OnPointerLeave, OnPointerMotion, OnPointerButton,
                                          OnPointerAxis,  nullptr,        nullptr,         nullptr,
                                          nullptr,        nullptr};

// Bound whenever the seat gains them (a virtual keyboard may come long after the start), released
// when it loses them.
void Session::OnSeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* s = static_cast<Session*>(data);
    const bool wantInput = !s->request.wallpaper;
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !s->keyboard && wantInput) {
        s->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s->keyboard, &KeyboardListener, s);
        Debug("the seat has a keyboard");
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && s->keyboard) {
        wl_keyboard_destroy(s->keyboard);
        s->keyboard = nullptr;
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !s->pointer && wantInput) {
        s->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer, &PointerListener, s);
        Debug("the seat has a pointer");
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) && s->pointer) {
        wl_pointer_destroy(s->pointer);
        s->pointer = nullptr;
        s->pointerOn = nullptr;
        s->pointerPositions.Leave();
    }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener SeatListener{Session::OnSeatCapabilities, OnSeatName};
const xdg_wm_base_listener WmBaseListener{Session::OnWmPing};

// ---- the registry

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void Session::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
    auto* s = static_cast<Session*>(data);
    const std::string is = interface;
    if (is == wl_compositor_interface.name) {
        s->globals.compositor =
            Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, CompositorVersion);
    } else if (is == wl_shm_interface.name) {
        s->globals.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (is == zwlr_layer_shell_v1_interface.name) {
        s->globals.layerShell = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface,
                                                          version, LayerShellVersion);
    } else if (is == xdg_wm_base_interface.name) {
        s->globals.wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, WmBaseVersion);
        xdg_wm_base_add_listener(s->globals.wmBase, &WmBaseListener, s);
    } else if (is == wp_viewporter_interface.name) {
        s->globals.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (is == zxdg_output_manager_v1_interface.name) {
        s->outputManager = Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface,
                                                        version, XdgOutputVersion);
        for (auto& o : s->outputs) s->WatchOutput(*o);
    } else if (is == wl_seat_interface.name && !s->seat) {
        s->seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, SeatVersion);
        wl_seat_add_listener(s->seat, &SeatListener, s);
    } else if (is == wl_output_interface.name) {
        auto o = std::make_unique<Output>();
        o->globalName = name;
        o->changed = &s->outputsChanged;
        o->output = Bind<wl_output>(registry, name, &wl_output_interface, version, OutputVersion);
        wl_output_add_listener(o->output, &OutputListener, o.get());
        s->WatchOutput(*o);
        s->outputs.push_back(std::move(o));
    }
}

void Session::OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* s = static_cast<Session*>(data);
    for (auto it = s->outputs.begin(); it != s->outputs.end(); ++it) {
        if ((*it)->globalName != name) continue;
        // Its surfaces go first (they name the output), at the restart that follows.
        s->outputsChanged = true;
        s->Stop();
        if ((*it)->xdg) zxdg_output_v1_destroy((*it)->xdg);
        wl_output_destroy((*it)->output);
        s->outputs.erase(it);
        return;
    }
}
const wl_registry_listener RegistryListener{Session::OnGlobal, Session::OnGlobalRemove};

// ---- the session

Session::~Session() {
    Stop();
    if (!display) return;
    for (auto& o : outputs) {
        if (o->xdg) zxdg_output_v1_destroy(o->xdg);
        wl_output_destroy(o->output);
    }
    if (keyboard) wl_keyboard_destroy(keyboard);
    if (pointer) wl_pointer_destroy(pointer);
    if (seat) wl_seat_destroy(seat);
    if (outputManager) zxdg_output_manager_v1_destroy(outputManager);
    if (globals.viewporter) wp_viewporter_destroy(globals.viewporter);
    if (globals.wmBase) xdg_wm_base_destroy(globals.wmBase);
    if (globals.layerShell) zwlr_layer_shell_v1_destroy(globals.layerShell);
    if (globals.shm) wl_shm_destroy(globals.shm);
    if (globals.compositor) wl_compositor_destroy(globals.compositor);
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

bool Session::Connect() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (name && name[0] != '/' && !(runtime && *runtime)) {
        // libwayland would say so in a line of its own.
        std::fprintf(stderr,
                     "vorla: WAYLAND_DISPLAY=%s names a socket in XDG_RUNTIME_DIR, which is not set\n", name);
        return false;
    }
    display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "vorla: cannot connect to the Wayland compositor at WAYLAND_DISPLAY=%s (%s)\n",
                     std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "",
                     std::strerror(errno));
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, this);
    // The globals, then the outputs' descriptions (and the xdg-output ones asked for meanwhile).
    for (int i = 0; i < 3; ++i)
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "vorla: the Wayland compositor did not answer\n");
            return false;
        }
    if (!globals.compositor || !globals.shm) {
        std::fprintf(stderr, "vorla: the Wayland compositor offers no %s\n",
                     globals.compositor ? "shared-memory buffers (wl_shm)" : "compositor (wl_compositor)");
        return false;
    }
    if (request.wallpaper && !globals.layerShell) {
        std::fprintf(stderr,
                     "vorla: --wallpaper needs a compositor with the layer shell (sway, Hyprland, KDE "
                     "Plasma, labwc, river...); this one has none\n");
        return false;
    }
    if (!globals.layerShell && !globals.wmBase) {
        std::fprintf(stderr, "vorla: the Wayland compositor offers neither the layer shell nor xdg-shell, so "
                             "the saver has nowhere to show; set DISPLAY for X11 or XWayland\n");
        return false;
    }
    return true;
}

// The picture over the chosen outputs, its surfaces and the saver window on an emulated display of
// its size; false (and endReason) when no output is left to cover.
bool Session::Start() {
    layoutOutputs = OutputInfos();
    std::string why;
    const auto chosen = ChooseOutputs(layoutOutputs, monitor, &why);
    if (!chosen) {
        endReason = why;
        return false;
    }
    monitor = FollowedMonitor(monitor, layoutOutputs, *chosen);
    layout = LayOutPicture(layoutOutputs, *chosen, emu::MaxScreenSide, globals.viewporter != nullptr,
                           oneSurface && Role() == SurfaceRole::Toplevel);
    if (layout.slices.empty()) {
        // Every chosen output alone passes the limit: nothing to show, so nothing to wait for.
        endReason = "every output is larger than the " + std::to_string(emu::MaxScreenSide) +
                    " pixels a side the saver can show; there is nothing it can cover";
        code = 2;
        return false;
    }
    if (!layout.leftOut.empty())
        std::fprintf(stderr, "vorla: %s\n",
                     LeftOutMessage(layoutOutputs, layout, emu::MaxScreenSide).c_str());
    if (request.lookup != WaylandLookup::Cpu) {
        std::string gpuWhy;
        gpu = GlesPainter::Open(display, layout.width, layout.height, request.lookup == WaylandLookup::Gpu,
                                &gpuWhy);
        if (!gpu && request.lookup == WaylandLookup::Gpu) {
            endReason = "--gl: " + gpuWhy + "; try without --gl";
            code = 2;
            return false;
        }
        if (!gpu) Debug("the CPU looks the colours up: " + gpuWhy);
    }
    for (const OutputSlice& slice : layout.slices) {
        auto surface = std::make_unique<OutputSurface>(globals, outputs[slice.output]->output, slice, Role(),
                                                       gpu.get(), layout.width, layout.height);
        if (!surface->Error().empty()) {
            endReason = surface->Error();
            code = 2;
            return false;
        }
        surfaces.push_back(std::move(surface));
    }
    // Where the pointer rests is the compositor's secret: no hot corner refuses the start.
    session.OpenSaver(layout.width, layout.height, POINT{0, 0});
    tableBuilt = false;
    loop.DiscardChanges(); // the new surfaces show the whole display at their first frame
    std::string names;
    for (const OutputSlice& slice : layout.slices)
        names += (names.empty() ? "" : ", ") + layoutOutputs[slice.output].name;
    Debug("outputs covered: " + names);
    Debug("covering " + std::to_string(layout.slices.size()) + " of " + std::to_string(outputs.size()) +
          " outputs with " + std::to_string(layout.width) + "x" + std::to_string(layout.height) +
          " at scale " + std::to_string(layout.scale) +
          (Role() == SurfaceRole::Toplevel ? " in full-screen toplevels" : "") +
          (Role() == SurfaceRole::Background ? " in the background layer" : ""));
    return true;
}

void Session::Stop() {
    surfaces.clear();
    gpu.reset();
    pointerOn = nullptr;
    pointerPositions.Leave();
    if (session.HasSaverWindow()) session.CloseSaver();
}

// Outputs that came, went or changed: the same picture goes on, or the saver starts afresh at the
// new size, as after a resize.
void Session::CheckOutputs() {
    if (!outputsChanged) return;
    outputsChanged = false;
    for (const auto& o : outputs)
        if (!o->done) return; // its description is still coming
    std::string why;
    const bool running = !layout.slices.empty(); // a picture was laid out before
    // Surfaces gone already (their output went): a restart in any case.
    const OutputChange change = surfaces.empty()
                                    ? OutputChange::Restart
                                    : DecideOutputChange(layout, layoutOutputs, OutputInfos(), monitor,
                                                         emu::MaxScreenSide, globals.viewporter != nullptr,
                                                         &why, oneSurface && Role() == SurfaceRole::Toplevel);
    if (change == OutputChange::Keep) return;
    Stop();
    if (change == OutputChange::End || !Start()) {
        if (endReason.empty()) endReason = why;
        session.Closing().RequestClose();
        return;
    }
    if (running) Debug("outputs changed: starting afresh");
}

// A full-screen window configured over every output, not its own (cage, a kiosk, stacks them all
// there): one window then shows the whole picture, and the others go.
void Session::CheckOneSurface() {
    if (oneSurface || Role() != SurfaceRole::Toplevel) return;
    const bool over = std::any_of(surfaces.begin(), surfaces.end(), [this](const auto& s) {
        return ConfiguredOverThePicture(layout, s->ConfiguredWidth(), s->ConfiguredHeight());
    });
    if (!over) return;
    Debug("the compositor shows each window over every output: one window shows the picture");
    oneSurface = true;
    Stop();
    if (!Start()) session.Closing().RequestClose();
}

// Shown: the saver starts, as at its window's first erase-background request.
void Session::EraseBackgroundOnce() {
    if (session.SaverStarted() || !session.HasSaverWindow()) return;
    if (std::none_of(surfaces.begin(), surfaces.end(), [](const auto& s) { return s->Configured(); })) return;
    session.StartSaver(PresenterName());
}

// The loop's present: every surface hears what changed, and those whose frame callback came show it.
void Session::ShowFrame(const emu::ScreenChanges& changes) {
    const emu::ScreenView view = emu::ViewScreen();
    if (gpu) {
        gpu->Upload(view, changes);
    } else if (changes.palette || !tableBuilt) {
        present::BuildArgbTable(view.systemPalette, table);
    }
    tableBuilt = true;
    const DWORD now = loop.Now();
    bool shown = false;
    int presented = 0, recoloured = 0;
    double seconds = 0;
    for (const auto& s : surfaces) {
        s->NoteChanges(changes);
        const SurfaceCounts before = s->Counts();
        if (!s->Present(view, table, now)) continue;
        shown = true;
        ++presented;
        recoloured += static_cast<int>(s->Counts().recolouredFrames - before.recolouredFrames);
        seconds += s->Counts().recolourSeconds - before.recolourSeconds;
    }
    if (shown) ++pictureFrames;
    // One re-coloured picture, however many outputs it spans (as the X11 presenter counts one frame).
    if (presented > 0 && recoloured == presented) {
        ++recolouredPictures;
        recolourSeconds += seconds;
    }
}

// What the surfaces say, for the loop: a frame may go up when one of them asked for it, and the
// picture counts as seen while one of them gets its frame callbacks.
void Session::TellLoop() {
    // One present serves every seen surface whose frame callback came: it waits for all of them
    // (outputs refresh together), but not for those unseen.
    const DWORD now = loop.Now();
    bool seen = false, ready = true;
    for (const auto& s : surfaces) {
        if (s->Unseen(now, UnseenAfterMs)) continue;
        seen = true;
        ready = ready && s->FrameWanted();
    }
    if (seen && ready) loop.FrameReady();
    loop.SetVisible(seen);
}

bool Session::Open(loop::HostSession&) {
    loop.SetFrameCallbacks(true);
    loop.SetPresenter([this](const emu::ScreenChanges& changes) { ShowFrame(changes); });
    outputsChanged = true;
    return true;
}

bool Session::Gone(const std::string& why) {
    endReason = why;
    code = 2;
    return false;
}

// A poll on the compositor's connection and the session's signals; then what came is dispatched.
bool Session::Wait(loop::HostSession&, int wakeFd, DWORD timeoutMs) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return Gone("the Wayland compositor went away");
    }
    pollfd wait[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = poll(wait, 2, static_cast<int>(timeoutMs));
    if (ready > 0 && (wait[0].revents & POLLIN)) {
        if (wl_display_read_events(display) < 0) return Gone("the Wayland compositor went away");
    } else {
        wl_display_cancel_read(display);
        if (ready > 0 && (wait[0].revents & (POLLHUP | POLLERR)))
            return Gone("the Wayland compositor went away");
    }
    if (wl_display_dispatch_pending(display) < 0)
        return Gone("the Wayland compositor ended the connection (" + std::string(std::strerror(errno)) +
                    ")");
    return true;
}

bool Session::Update(loop::HostSession&) {
    CheckOutputs();
    CheckOneSurface();
    if (session.Ending()) return true;
    // The compositor took a surface away (an output that goes takes its surfaces with it, and that
    // is a restart above): the saver ends, as on input.
    if (std::any_of(surfaces.begin(), surfaces.end(), [](const auto& s) { return s->Closed(); })) {
        Debug("the compositor closed a surface");
        return false;
    }
    EraseBackgroundOnce();
    TellLoop();
    return true;
}

loop::SessionStats Session::Stats() const {
    loop::SessionStats stats;
    stats.presenter = gpu ? "wayland-gles" : "wayland-shm";
    stats.width = layout.width;
    stats.height = layout.height;
    // Frames and re-coloured frames are pictures, whichever outputs showed them; rows and bytes are
    // the outputs' together.
    stats.frames = pictureFrames;
    stats.recolouredFrames = recolouredPictures;
    stats.recolourSeconds = recolourSeconds;
    for (const auto& s : surfaces) {
        const SurfaceCounts& c = s->Counts();
        stats.rowsUploaded += c.rowsUploaded;
        stats.bytesUploaded += c.bytesUploaded;
    }
    return stats;
}

} // namespace

int RunWaylandSession(const loop::SaverRequest& saver) {
    const WaylandRequest request = WaylandRequestOf(saver);
    Session host(request);
    // Until connected the end signals keep their default action: libwayland's waits for the
    // compositor's first answers go on through a signal, so a compositor that does not answer would
    // keep the saver from ending; nothing needs tearing down yet.
    if (!host.Connect()) return 2;
    host.session.Run(host);
    host.Stop();
    wl_display_flush(host.display);
    if (!host.endReason.empty()) {
        std::fprintf(stderr, "vorla: %s\n", host.endReason.c_str());
        if (host.code == 0) host.code = 2;
    }
    return host.code; // the compositor's connection closes with host
}

} // namespace vorla::host::wayland
