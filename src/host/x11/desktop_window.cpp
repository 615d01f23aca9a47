/*
 * Walks the client list and then the root's children for the first viewable window whose types
 * include the desktop type, on a connection opened and closed within the one call. Property reads
 * go through WindowList, which turns a failed read into an empty list, so a window that vanishes
 * midway drops out of the search. When nothing is found, *owner is left as it was.
 */
#include "host/x11/desktop_window.h"

#include "host/x11/x_errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vorla::host::x11 {
namespace {

// The window ids in a 32-bit property of window (empty when it has none).
std::vector<Window> WindowList(Display* display, Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> list;
    // Xlib returns format-32 items as unsigned long, 8 bytes each on 64-bit Linux, so the cast
    // must not be to a 32-bit type. The length 4096 counts 32-bit units; ids beyond that are not
    // read.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32)
        list.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return list;
}

bool IsViewableDesktop(Display* display, Window window, Atom windowType, Atom desktopType) {
    bool desktop = false;
    // Atoms share the ids' representation, so WindowList reads them too; a window may list several
    // types, and one match is enough.
    for (Window type : WindowList(display, window, windowType, XA_ATOM))
        desktop = desktop || type == desktopType;
    if (!desktop) return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace

DesktopWindow FindDesktopWindow(std::string* owner) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        *owner = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
        return DesktopWindow::NoDisplay;
    }
    DesktopWindow found = DesktopWindow::Absent;
    {
        // A window that went away while it was asked about is no error: the trap keeps it.
        XErrorTrap trap(display);
        const Window root = DefaultRootWindow(display);
        const Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
        const Atom desktopType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        // The window manager's clients, and (without one) the root's own children.
        std::vector<Window> candidates =
            WindowList(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW);
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // Appended after the clients, so a managed desktop window is found first. A window in both
        // lists does no harm.
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children)
            candidates.insert(candidates.end(), children, children + count);
        if (children) XFree(children);
        for (Window w : candidates) {
            if (!IsViewableDesktop(display, w, windowType, desktopType)) continue;
            found = DesktopWindow::Covers;
            XClassHint hint{};
            if (XGetClassHint(display, w, &hint) && hint.res_class) {
                *owner = hint.res_class;
            } else {
                char id[32];
                std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(w));
                *owner = id;
            }
            // Xlib allocated both strings; the zeroed hint keeps these tests valid when the call
            // failed.
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
            break;
        }
    }
    // The block above has ended, so the trap is gone before its connection closes.
    XCloseDisplay(display);
    return found;
}

} // namespace vorla::host::x11
