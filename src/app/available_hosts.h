// The hosts and dialogs this build of vorla has: the build writes the table (available_hosts.cpp.in,
// configured by src/app/CMakeLists.txt) from the targets it makes, so the entry needs no #ifdef. A
// host that is not built is null.
#pragma once

#include "loop/saver_request.h"

namespace vorla::app {

using RunHost = int (*)(const loop::SaverRequest& request);

struct AvailableHosts {
    RunHost sdl = nullptr;     // the SDL/X11 host (also SDL's Wayland driver, for -w)
    RunHost wayland = nullptr; // the saver's own Wayland host: -s and --wallpaper on a compositor
    // The setup dialog: its result is the exit code (1 OK, 0 Cancel), -1 when it could not be shown
    // (and said why).
    int (*configure)() = nullptr;
};

const AvailableHosts& Hosts();

} // namespace vorla::app
