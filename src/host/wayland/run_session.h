// The saver on a Wayland compositor, spoken to directly: one picture over every output (or the one
// --monitor names), in the overlay layer for -s and in the background layer for --wallpaper where
// the compositor has the layer shell, else full screen in one toplevel per output (-s only).
#pragma once

#include "loop/saver_request.h"

namespace vorla::host::wayland {

// Runs the saver (request.place FullScreen or Wallpaper; --monitor by number or by name, --no-gl,
// --gl, --stats) and returns the exit code: 0 when it ended by input, a signal or the compositor
// closing its surfaces; 2 when it could not run (with one line on stderr). Built with the Wayland
// host's libraries only (the program's entry is told whether it is there).
int RunWaylandSession(const loop::SaverRequest& request);

} // namespace vorla::host::wayland
