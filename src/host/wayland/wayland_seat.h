// The seat on Wayland: a question to the compositor before SDL meets it (SDL's Wayland driver
// crashes inside SDL_Init on a compositor without a seat: no keyboard or pointer, a headless
// compositor), and which of the pointer's reported positions are motion to the saver.
#pragma once

#include "host/wayland/output_layout.h"

#include <optional>
#include <string>

namespace vorla::host::wayland {

enum class WaylandSeat {
    Present,
    Missing, // the compositor answered and offers no wl_seat
    Unknown, // no connection, or this build cannot ask
};

// Connects to the compositor named by WAYLAND_DISPLAY (for one round trip) and looks for a seat;
// *why tells what went wrong when the answer is not Present (for Missing: what the compositor lacks,
// to follow "the compositor").
WaylandSeat AskWaylandSeat(std::string* why);

// The pointer's positions on the saver's surfaces, as the compositor reports them (wl_pointer's
// enter and motion). The first position reported on a surface is no motion: compositors report it
// where the pointer was not (mutter 100 px off), or as a pointer that arrives with the surface (cage,
// on mapping), so it only tells where the pointer rests; motion counts from the second on.
class PointerPositions {
  public:
    // The pointer came onto surface (any token; null for a surface not the saver's).
    void Enter(const void* surface);
    void Leave() { Enter(nullptr); }
    const void* Surface() const { return surface_; }
    // A position the compositor reports on the current surface: the one to hand the saver as
    // motion, or nullopt while it is the first there, or the pointer is on no surface of the saver's.
    std::optional<DisplayPoint> Report(DisplayPoint at);

  private:
    const void* surface_ = nullptr;
    bool placed_ = false; // a position was reported since the pointer came onto surface_
};

} // namespace vorla::host::wayland
