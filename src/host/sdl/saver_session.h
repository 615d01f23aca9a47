// One run of the saver in an SDL window: the window (full screen, ordinary, or an existing X11
// window), the emulated palette display it shows, the saver window procedure's messages and the
// event loop that sleeps until the next timer or frame is due.
#pragma once

#include "loop/saver_request.h"

namespace vorla::host {

// Runs the saver as the command line asks and returns the exit code: 0 when it ended normally (or
// refused to start with the cursor in the hot corner), 2 when it could not run (with a message on
// stderr).
int RunSaverSession(const loop::SaverRequest& request);

} // namespace vorla::host
