#include "host/sdl/x11_window.h"

#include <X11/Xlib.h>

namespace vorla::host {
namespace {

struct X11State {
    Display* display = nullptr;
    int lastError = 0;
    bool windowErrorSeen = false;
};
X11State x11;

int RecordError(Display*, XErrorEvent* event) {
    x11.lastError = event->error_code;
    if (event->error_code == BadWindow || event->error_code == BadDrawable) x11.windowErrorSeen = true;
    return 0;
}

bool QueryAttributes(Window window, XWindowAttributes* attributes) {
    XSync(x11.display, False);
    x11.lastError = 0;
    XErrorHandler previous = XSetErrorHandler(RecordError);
    const Status ok = XGetWindowAttributes(x11.display, window, attributes);
    XSync(x11.display, False);
    XSetErrorHandler(previous);
    return ok != 0 && x11.lastError == 0;
}

} // namespace

ForeignWindowInfo InspectForeignWindow(uint64_t* id) {
    ForeignWindowInfo info;
    if (!x11.display) x11.display = XOpenDisplay(nullptr);
    if (!x11.display) {
        info.error = "cannot open the X display (is DISPLAY set?)";
        return info;
    }
    if (*id == 0) *id = DefaultRootWindow(x11.display);
    XWindowAttributes attributes;
    if (!QueryAttributes(static_cast<Window>(*id), &attributes)) {
        info.error = "no X11 window with id " + std::to_string(*id);
        return info;
    }
    info.exists = true;
    info.viewable = attributes.map_state == IsViewable;
    info.width = attributes.width;
    info.height = attributes.height;
    if (attributes.c_class != InputOutput)
        info.error = "window " + std::to_string(*id) + " cannot be drawn in";
    return info;
}

ForeignWindowState QueryForeignWindow(uint64_t id, int* width, int* height) {
    XWindowAttributes attributes;
    if (!x11.display || !QueryAttributes(static_cast<Window>(id), &attributes))
        return ForeignWindowState::Gone;
    if (width) *width = attributes.width;
    if (height) *height = attributes.height;
    return attributes.map_state == IsViewable ? ForeignWindowState::Viewable : ForeignWindowState::Hidden;
}

void InstallX11ErrorRecorder() {
    XSetErrorHandler(RecordError);
}

bool X11WindowErrorSeen() {
    return x11.windowErrorSeen;
}

void CloseX11() {
    if (x11.display) XCloseDisplay(x11.display);
    x11.display = nullptr;
}

} // namespace vorla::host
