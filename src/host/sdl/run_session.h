// One run of the saver in an SDL window (full screen, ordinary, or an existing X11 window): the SDL/X11
// host of the session skeleton (loop/host_session.h).
#pragma once

#include "loop/saver_request.h"

namespace vorla::host::sdl {

// Runs the saver as the request asks and returns the exit code: 0 when it ended normally (or refused
// to start with the cursor in the hot corner), 2 when it could not run (with a message on stderr).
// Ended by a signal, it returns once torn down; the caller then ends the process by the signal
// (loop::EndByEndSignal).
int RunSaverSession(const loop::SaverRequest& request);

} // namespace vorla::host::sdl
