// A plain X11 window for the saver to draw into, as a preview or xscreensaver would hand it over:
// prints its id in hex, then keeps the window until it is killed.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int width = argc > 1 ? std::atoi(argv[1]) : 320;
    const int height = argc > 2 ? std::atoi(argv[2]) : 240;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "test_window: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, width, height, 0,
                                        BlackPixel(display, screen), BlackPixel(display, screen));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) break;
    }
    std::printf("0x%lx\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    // The window lives until the process is killed; the server then destroys it.
    for (XEvent event;;) XNextEvent(display, &event);
}
