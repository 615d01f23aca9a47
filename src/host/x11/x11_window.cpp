/*
 * Talks to the X server over one connection, kept in x11, to ask about windows and monitors, make
 * the saver's own windows and learn whether the watched one can be seen. OpenDisplay is the way in
 * for whatever may open that connection; taking news, asking about DPMS and destroying a window do
 * nothing until it is open. Both kinds of own window come from MakeOwnWindow, which also leaves
 * the colour map for OwnWindowColourMap to report and DestroyOwnWindow to free. WatchX11Window has
 * to run before TakeX11WindowNews or MonitorBlankedByDpms can report anything. Input is selected
 * on the connection the caller passes in, while map, visibility and close messages arrive on this
 * one.
 */
#include "host/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
#include <poll.h>
#include <unistd.h>

#include "host/x11/x_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorla::host::x11 {

X11Connection::~X11Connection() {
    CloseX11();
}

std::string FailedOpenReason() {
    // Reads errno as the failed open left it, so callers clear it beforehand: library calls that
    // succeed do not reset it, and an old value would pass for the reason. Zero means that no
    // system call failed, which leaves the server's own refusal.
    return errno ? std::strerror(errno) : "the X server refused it";
}

std::string WhyDisplayDoesNotOpen() {
    errno = 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return FailedOpenReason();
    XCloseDisplay(display);
    return "";
}

bool X11Connection::OpenDisplay() {
    // An open connection is reused; a failure is not remembered as final, so the next call tries
    // again and rewrites openError.
    if (x11.display) return true;
    errno = 0;
    x11.display = XOpenDisplay(nullptr);
    if (!x11.display) {
        const char* name = std::getenv("DISPLAY");
        x11.openError = std::string("cannot open a connection of the saver's own to the X display \"") +
                        (name ? name : "") + "\" (" + FailedOpenReason() + ")";
    }
    return x11.display != nullptr;
}

bool X11Connection::QueryAttributes(Window window, XWindowAttributes* attributes) {
    // For a window that does not exist the server answers with an X error, on which Xlib's default
    // handler ends the process. The trap therefore has to stand before the request is made.
    XErrorTrap trap(x11.display);
    const Status ok = XGetWindowAttributes(x11.display, window, attributes);
    return ok != 0 && !trap.Failed();
}

ForeignWindowInfo X11Connection::InspectForeignWindow(uint64_t* id) {
    ForeignWindowInfo info;
    if (!OpenDisplay()) {
        info.error = x11.openError;
        return info;
    }
    if (*id == 0) *id = DefaultRootWindow(x11.display);
    XWindowAttributes attributes;
    if (!QueryAttributes(static_cast<Window>(*id), &attributes)) {
        info.error = "no X11 window with id " + std::to_string(*id);
        return info;
    }
    // An input-only window counts as existing and has its size filled in, yet error is set too; a
    // caller has to look at error, not at exists alone.
    info.exists = true;
    info.viewable = attributes.map_state == IsViewable;
    info.width = attributes.width;
    info.height = attributes.height;
    if (attributes.c_class != InputOutput)
        info.error = "window " + std::to_string(*id) + " cannot be drawn in";
    return info;
}

ForeignWindowState X11Connection::QueryForeignWindow(uint64_t id, int* width, int* height) {
    XWindowAttributes attributes;
    // A display that cannot be opened also counts as Gone. On that path width and height keep what
    // the caller had in them.
    if (!OpenDisplay() || !QueryAttributes(static_cast<Window>(id), &attributes))
        return ForeignWindowState::Gone;
    if (width) *width = attributes.width;
    if (height) *height = attributes.height;
    // Hidden covers a window that is itself mapped but has an unmapped ancestor, since the map
    // state is then IsUnviewable; its size is still reported.
    return attributes.map_state == IsViewable ? ForeignWindowState::Viewable : ForeignWindowState::Hidden;
}

Display* X11Connection::OwnX11Display(std::string* why) {
    if (OpenDisplay()) return x11.display;
    *why = x11.openError;
    return nullptr;
}

int X11Connection::DisplayScreenNumber() {
    return OpenDisplay() ? DefaultScreen(x11.display) : -1;
}

std::vector<MonitorArea> X11Connection::ScreenMonitors(std::string* why) {
    std::vector<MonitorArea> monitors;
    if (!OpenDisplay()) {
        *why = x11.openError;
        return monitors;
    }
    const int screen = DefaultScreen(x11.display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetMonitors came with RandR 1.5, so the server's version is checked first; an older one
    // gets the whole-screen entry below. True asks for active monitors only.
    if (XRRQueryExtension(x11.display, &eventBase, &errorBase) &&
        XRRQueryVersion(x11.display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(x11.display, RootWindow(x11.display, screen), True, &count);
        for (int i = 0; info && i < count; ++i)
            if (info[i].width > 0 && info[i].height > 0)
                monitors.push_back(MonitorArea{info[i].x, info[i].y, info[i].width, info[i].height});
        if (info) XRRFreeMonitors(info);
    }
    if (monitors.empty())
        monitors.push_back(
            MonitorArea{0, 0, DisplayWidth(x11.display, screen), DisplayHeight(x11.display, screen)});
    return monitors;
}

MonitorArea CoverOf(const std::vector<MonitorArea>& monitors) {
    if (monitors.empty()) return MonitorArea{};
    // Starts from the first monitor rather than from 0,0, because the origin need not belong to
    // the cover. For example, 1920x1080 at 0,0 and 1280x1024 at 1920,-200 give left 0, top -200,
    // right 3200 and bottom 1080, so an area of 3200x1280 at 0,-200.
    int left = monitors[0].x, top = monitors[0].y;
    int right = left + monitors[0].width, bottom = top + monitors[0].height;
    for (const MonitorArea& m : monitors) {
        left = std::min(left, m.x);
        top = std::min(top, m.y);
        right = std::max(right, m.x + m.width);
        bottom = std::max(bottom, m.y + m.height);
    }
    return MonitorArea{left, top, right - left, bottom - top};
}

// Every window of the saver's own is made here, and with it the one colour map the saver makes: a
// visual other than the root's needs a colour map of its own, and a DirectColor one (--colour-map)
// gets all of its cells, for the X server's lookup to write them (OwnWindowColourMap).
Window X11Connection::MakeOwnWindow(const MonitorArea& area, unsigned long visualId, bool overrideRedirect) {
    if (!OpenDisplay() || area.width <= 0 || area.height <= 0) return 0;
    const int screen = DefaultScreen(x11.display);
    const Window root = RootWindow(x11.display, screen);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.background_pixel = BlackPixel(x11.display, screen);
    unsigned long mask = CWOverrideRedirect | CWBackPixel;
    Visual* visual = CopyFromParent;
    int depth = CopyFromParent;
    if (visualId) {
        XVisualInfo wanted{};
        wanted.visualid = visualId;
        int count = 0;
        XVisualInfo* info = XGetVisualInfo(x11.display, VisualIDMask, &wanted, &count);
        if (!info || count == 0) return 0;
        visual = info->visual;
        depth = info->depth;
        // The class is read before XFree releases the list. The visual pointer stays good
        // afterwards, as it points into the Display's own data.
        const bool allCells = info->c_class == DirectColor;
        XFree(info);
        x11.ownColourMap = XCreateColormap(x11.display, root, visual, allCells ? AllocAll : AllocNone);
        x11.ownColourMapWritable = allCells;
        attributes.colormap = x11.ownColourMap;
        // BlackPixel is a pixel of the default colour map and means nothing in this one. The
        // border pixel must be given although the border is 0 wide: by default it is copied from
        // the parent, and with a depth other than the root's the server would refuse the window
        // with BadMatch.
        attributes.background_pixel = 0;
        attributes.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    }
    const Window window =
        XCreateWindow(x11.display, root, area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), 0, depth, InputOutput, visual, mask, &attributes);
    if (!window) return 0;
    XStoreName(x11.display, window, "Kel Vorla");
    XClassHint hint{const_cast<char*>("vorla"), const_cast<char*>("vorla")};
    XSetClassHint(x11.display, window, &hint);
    // Whose window it is (window managers, and tools that find windows by process, ask), with the
    // machine the process runs on, without which the process id means nothing.
    const long pid = static_cast<long>(getpid());
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, hence the type
    // of pid.
    XChangeProperty(x11.display, window, XInternAtom(x11.display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[256] = {};
    // One byte is held back so that a name cut short by gethostname still ends in the zero from
    // the initialiser.
    if (gethostname(host, sizeof host - 1) == 0) {
        char* names[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(names, 1, &machine)) {
            XSetWMClientMachine(x11.display, window, &machine);
            XFree(machine.value);
        }
    }
    return window;
}

uint64_t X11Connection::CreateCoverWindow(const MonitorArea& area, unsigned long visualId) {
    const Window window = MakeOwnWindow(area, visualId, true);
    if (!window) return 0;
    XMapRaised(x11.display, window);
    // Waits until the server has handled the requests. Requests of different connections have no
    // order between them, so only after this can another connection count on the window id.
    XSync(x11.display, False);
    return window;
}

uint64_t X11Connection::CreateManagedWindow(int width, int height, unsigned long visualId) {
    if (!OpenDisplay()) return 0;
    const int screen = DefaultScreen(x11.display);
    // Centred by halving what is left over: 640x480 on a 1920x1080 screen lands at 640,300. A
    // window larger than the screen gets a negative position.
    const MonitorArea area{(DisplayWidth(x11.display, screen) - width) / 2,
                           (DisplayHeight(x11.display, screen) - height) / 2, width, height};
    const Window window = MakeOwnWindow(area, visualId, false);
    if (!window) return 0;
    // The window manager's close button asks this connection (the window's creator).
    x11.deleteWindow = XInternAtom(x11.display, "WM_DELETE_WINDOW", False);
    // With this protocol set the close button sends a message; without it, window managers
    // commonly cut off the client's connection instead.
    XSetWMProtocols(x11.display, window, &x11.deleteWindow, 1);
    XMapRaised(x11.display, window);
    XSync(x11.display, False);
    return window;
}

unsigned long X11Connection::OwnWindowColourMap() const {
    // A map made for a visual of another class is kept in ownColourMap too, but none of its cells
    // were allocated for writing, so it is reported as 0.
    return x11.ownColourMapWritable ? x11.ownColourMap : 0;
}

void X11Connection::DestroyOwnWindow(uint64_t window) {
    if (!x11.display || !window) return;
    // The window goes before its map, so that it never stands on the screen with its colour map
    // already freed.
    XDestroyWindow(x11.display, static_cast<Window>(window));
    if (x11.ownColourMap) XFreeColormap(x11.display, x11.ownColourMap);
    x11.ownColourMap = 0;
    x11.ownColourMapWritable = false;
    XSync(x11.display, False);
}

void X11Connection::TakeOwnWindowInput(Display* display, uint64_t window, bool grab) {
    const Window w = static_cast<Window>(window);
    // Event masks are kept per connection: this replaces what the given connection had selected on
    // the window and leaves the mask of WatchX11Window alone.
    XSelectInput(display, w,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     ExposureMask | StructureNotifyMask | FocusChangeMask);
    if (!grab) {
        XSync(display, False);
        return;
    }
    // The server grants these grabs only for a viewable window, so it has to be mapped by then.
    // The asynchronous modes keep events flowing without the client having to release each one.
    XGrabKeyboard(display, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XGrabPointer(display, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    XSync(display, False);
}

void X11Connection::CloseX11() {
    if (x11.display) XCloseDisplay(x11.display);
    x11.display = nullptr;
    x11.watched = 0;
    // Back to unknown, since the next connection may reach a server with other abilities.
    x11.dpms = -1;
}

bool X11Connection::WatchX11Window(uint64_t id) {
    if (!OpenDisplay() || id == 0) return false;
    x11.watched = static_cast<Window>(id);
    XSelectInput(x11.display, x11.watched, VisibilityChangeMask | StructureNotifyMask);
    XFlush(x11.display);
    return true;
}

X11WindowNews X11Connection::TakeX11WindowNews() {
    X11WindowNews news;
    if (!x11.display || !x11.watched) return news;
    // XPending reads what has arrived without blocking, so the loop ends once the queue is empty.
    // Several events fold into one answer in which the last state wins: an unmap followed by a map
    // gives mapChanged with mapped true.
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
        case DestroyNotify:
            news.destroyed = true;
            break;
        case ClientMessage:
            // The test for a non-zero atom keeps a message whose first word is 0 from passing as a
            // close request when no managed window was made.
            if (x11.deleteWindow && static_cast<Atom>(event.xclient.data.l[0]) == x11.deleteWindow)
                news.closeAsked = true;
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

bool X11Connection::WaitForX11(Display* sdlDisplay, int timeoutMs, int wakeFd) {
    if (!sdlDisplay) return true;
    XFlush(sdlDisplay);
    // Events that Xlib has already read into its queue no longer make the socket readable, so poll
    // would sleep although there is work. The same holds for the own connection below, where the
    // answer is false because SDL has nothing to pump.
    if (XEventsQueued(sdlDisplay, QueuedAlready) > 0) return true;
    // poll skips entries with a negative descriptor, so an unopened own connection and a wakeFd of
    // -1 need no special case.
    pollfd fds[3] = {{ConnectionNumber(sdlDisplay), POLLIN, 0}, {-1, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (x11.display) {
        XFlush(x11.display);
        if (XEventsQueued(x11.display, QueuedAlready) > 0) return false;
        fds[1].fd = ConnectionNumber(x11.display);
    }
    const int ready = poll(fds, 3, timeoutMs);
    if (ready < 0) return false; // a signal: the session looks at what it noted
    // A timeout, the own connection or wakeFd alone all give false. Any flag on SDL's socket
    // counts, a hang-up included.
    return ready > 0 && fds[0].revents != 0;
}

bool X11Connection::MonitorBlankedByDpms() {
    if (!x11.display || !x11.watched) return false;
    // Whether the server can do DPMS is asked once per connection and remembered; the power level
    // is asked anew each time.
    if (x11.dpms < 0) {
        int event = 0, error = 0;
        x11.dpms = DPMSQueryExtension(x11.display, &event, &error) && DPMSCapable(x11.display) ? 1 : 0;
    }
    if (x11.dpms == 0) return false;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(x11.display, &level, &enabled)) return false;
    return enabled && level != DPMSModeOn;
}

} // namespace vorla::host::x11
