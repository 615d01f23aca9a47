// The saver on a Wayland compositor, spoken to directly: one picture over every output (or the one
// --monitor names), in the overlay layer for -s and in the background layer for --wallpaper where
// the compositor has the layer shell, else full screen in one toplevel per output (-s only).
#pragma once

#include <string>

namespace vorla::host {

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

// Built where VORLA_HAVE_WAYLAND_HOST is defined. Runs the saver and returns the exit code: 0 when it ended
// by input, a signal or the compositor closing its surfaces; 2 when it could not run (with one line on
// stderr).
int RunWaylandSession(const WaylandRequest& request);

} // namespace vorla::host
