#include "host/x11/lost_connection.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <unistd.h>

namespace vorla::host::x11 {
namespace {

// Xlib ends the process itself when this returns, so it never does. Nothing is torn down: the
// server that held the windows is gone, and an exit handler that spoke to it would come back here.
int EndOnBrokenConnection(Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    std::fprintf(stderr, "vorla: lost the connection to the X display %s (the X server ended or closed it)\n",
                 name && *name ? name : "(unnamed)");
    std::fflush(stderr);
    _exit(LostConnectionExitCode);
}

} // namespace

void EndProcessOnLostXConnection() {
    XSetIOErrorHandler(EndOnBrokenConnection);
}

} // namespace vorla::host::x11
