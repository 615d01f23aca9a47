// A question to the Wayland compositor before SDL meets it: SDL's Wayland driver crashes inside
// SDL_Init on a compositor without a seat (no keyboard or pointer: a headless compositor).
#pragma once

#include <string>

namespace vorla::host {

enum class WaylandSeat {
    Present,
    Missing, // the compositor answered and offers no wl_seat
    Unknown, // no connection, or this build cannot ask
};

// Connects to the compositor named by WAYLAND_DISPLAY (for one round trip) and looks for a seat;
// *why tells what went wrong when the answer is not Present (for Missing: what the compositor lacks,
// to follow "the compositor").
WaylandSeat AskWaylandSeat(std::string* why);

} // namespace vorla::host
