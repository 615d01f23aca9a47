/*
 * Asks the compositor for its globals over a short-lived connection of its own, and separately
 * filters pointer positions through a two-field state that each Enter resets.
 */
#include "host/wayland/wayland_seat.h"

#ifdef VORLA_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#endif

namespace vorla::host::wayland {

void PointerPositions::Enter(const void* surface) {
    surface_ = surface;
    placed_ = false;
}

// After Enter(s), Report(a) gives nullopt and Report(b) gives b; entering s again withholds the
// next one too.
std::optional<DisplayPoint> PointerPositions::Report(DisplayPoint at) {
    if (!surface_) return std::nullopt;
    if (placed_) return at;
    placed_ = true;
    return std::nullopt;
}

#ifdef VORLA_HAVE_WAYLAND_CLIENT
namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}
// Does nothing, but libwayland aborts on an event whose listener entry is null.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

} // namespace

WaylandSeat AskWaylandSeat(std::string* why) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        *why = std::string("cannot connect to the Wayland compositor (") + std::strerror(errno) + ")";
        return WaylandSeat::Unknown;
    }
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &seat);
    // The registry's globals arrive before the roundtrip's own reply, so OnGlobal has set seat by
    // the time this returns.
    const int answered = wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // Tested before seat, since false after a failed roundtrip doesn't prove the seat is missing.
    if (answered < 0) {
        *why = "the Wayland compositor did not answer";
        return WaylandSeat::Unknown;
    }
    if (!seat) *why = "offers no seat (no keyboard or pointer: a headless compositor?)";
    return seat ? WaylandSeat::Present : WaylandSeat::Missing;
}
#else
WaylandSeat AskWaylandSeat(std::string* why) {
    *why = "this build cannot ask the Wayland compositor";
    return WaylandSeat::Unknown;
}
#endif

} // namespace vorla::host::wayland
