/*
 * Asks about X11 windows over a connection of its own, kept in x11 and opened by
 * InspectForeignWindow or WatchX11Window, whichever runs first. Single questions go through
 * QueryAttributes, which turns an X error into a plain failure. For the watched window the
 * server's events collect on this connection: WaitForX11 sleeps until something arrives and
 * TakeX11WindowNews drains it. The other queries open nothing and answer Gone or false without a
 * connection.
 */
#include "host/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <poll.h>

namespace vorla::host {
namespace {

struct X11State {
    Display* display = nullptr;
    int lastError = 0;
    bool windowErrorSeen = false;
    Window watched = 0;
    int dpms = -1; // unknown, 0 no, 1 yes
};
X11State x11;

int RecordError(Display*, XErrorEvent* event) {
    x11.lastError = event->error_code;
    // Stays set once raised, unlike lastError, which QueryAttributes clears before each question.
    if (event->error_code == BadWindow || event->error_code == BadDrawable) x11.windowErrorSeen = true;
    return 0;
}

bool QueryAttributes(Window window, XWindowAttributes* attributes) {
    // X errors arrive late. This first round trip lets errors of earlier requests reach the old
    // handler, and the one after the question brings its own error in before the handler is put
    // back.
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
    // Written back through the pointer, so the caller can use the root window's real id in later
    // calls.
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
    // An input-only window exists and has a size but takes no drawing, so exists stays true while
    // error is set.
    if (attributes.c_class != InputOutput)
        info.error = "window " + std::to_string(*id) + " cannot be drawn in";
    return info;
}

ForeignWindowState QueryForeignWindow(uint64_t id) {
    XWindowAttributes attributes;
    if (!x11.display || !QueryAttributes(static_cast<Window>(id), &attributes))
        return ForeignWindowState::Gone;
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
    x11.watched = 0;
    // Back to unknown, because a later connection may lead to another server.
    x11.dpms = -1;
}

uint64_t X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<uint64_t>(info.info.x11.window);
}

bool WatchX11Window(uint64_t id) {
    if (!x11.display) x11.display = XOpenDisplay(nullptr);
    if (!x11.display || id == 0) return false;
    x11.watched = static_cast<Window>(id);
    // Event masks are kept per connection, so this leaves SDL's own selection on the same window
    // alone.
    XSelectInput(x11.display, x11.watched, VisibilityChangeMask | StructureNotifyMask);
    XFlush(x11.display);
    return true;
}

X11WindowNews TakeX11WindowNews() {
    X11WindowNews news;
    if (!x11.display || !x11.watched) return news;
    // XPending does not block. Later events overwrite earlier ones, so an unmap followed by a map
    // reports mapChanged with mapped true.
    while (XPending(x11.display) > 0) {
        XEvent event;
        XNextEvent(x11.display, &event);
        if (event.xany.window != x11.watched) continue;
        switch (event.type) {
        case MapNotify:
        case UnmapNotify:
            news.mapChanged = true;
            news.mapped = event.type == MapNotify;
            break;
        case VisibilityNotify:
            news.visibilityChanged = true;
            news.fullyObscured = event.xvisibility.state == VisibilityFullyObscured;
            break;
        default:
            break;
        }
    }
    return news;
}

bool WaitForX11(SDL_Window* window, int timeoutMs) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* sdlDisplay = info.info.x11.display;
    XFlush(sdlDisplay);
    // Events Xlib has already read no longer show on the socket, so poll would sleep although they
    // are waiting.
    if (XEventsQueued(sdlDisplay, QueuedAlready) > 0) return true;
    // poll skips an entry whose descriptor is -1, which is how the second one stays out without a
    // connection of this module's own.
    pollfd fds[2] = {{ConnectionNumber(sdlDisplay), POLLIN, 0}, {-1, POLLIN, 0}};
    if (x11.display) {
        XFlush(x11.display);
        if (XEventsQueued(x11.display, QueuedAlready) > 0) return false;
        fds[1].fd = ConnectionNumber(x11.display);
    }
    const int ready = poll(fds, 2, timeoutMs);
    if (ready < 0) return true; // a signal: SDL turns SIGTERM and SIGINT into its quit event
    return ready > 0 && fds[0].revents != 0;
}

bool MonitorBlankedByDpms() {
    if (!x11.display || !x11.watched) return false;
    if (x11.dpms < 0) {
        int event = 0, error = 0;
        // Asked once per connection; the answer is kept in dpms.
        x11.dpms = DPMSQueryExtension(x11.display, &event, &error) && DPMSCapable(x11.display) ? 1 : 0;
    }
    if (x11.dpms == 0) return false;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(x11.display, &level, &enabled)) return false;
    return enabled && level != DPMSModeOn;
}

} // namespace vorla::host
