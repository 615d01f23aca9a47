// From the exec of a program to the first pixel it changes on the screen, as a user would see it:
//
//   bench_first_pixel [--timeout SECONDS] PROGRAM [ARGUMENTS...]
//
// Clears the root window of $DISPLAY, watches the whole screen through the X damage extension,
// starts PROGRAM, and prints "first_pixel_ms T cpu_ms C" once a damaged area holds a pixel that
// differs from what the screen held before the program started (a window mapped in the colour
// already there changes nothing); both are taken as that damage arrives. C is the CPU time the
// program had used by then, which a loaded machine changes less than T. The program is then sent
// SIGTERM and waited for. Exit 1 (and a line on stderr) when nothing changes before the timeout
// (default 10 s).
#include "process_cpu.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Whether the area holds a pixel other than the screen held before the program started; large areas
// are sampled every 4th pixel of every 4th row.
bool Changed(Display* display, Window root, const XRectangle& area, XImage* before) {
    if (area.width == 0 || area.height == 0) return false;
    XImage* image = XGetImage(display, root, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    if (!image) return false;
    const int step = static_cast<long>(area.width) * area.height > 65536 ? 4 : 1;
    bool changed = false;
    for (int y = 0; y < area.height && !changed; y += step)
        for (int x = 0; x < area.width && !changed; x += step)
            changed = XGetPixel(image, x, y) != XGetPixel(before, area.x + x, area.y + y);
    XDestroyImage(image);
    return changed;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    double timeout = 10;
    if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
        timeout = std::atof(argv[2]);
        first = 3;
    }
    if (argc <= first || std::strcmp(argv[first], "--help") == 0) {
        std::fprintf(argc <= first ? stderr : stdout, "usage: bench_first_pixel [--timeout SECONDS] PROGRAM [ARGUMENTS...]\n");
        return argc <= first ? 2 : 0;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_first_pixel: cannot open the display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_first_pixel: the X server has no damage extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    // What a program left on the root window before (a hack drawing there) is cleared away.
    XClearWindow(display, root);
    XSync(display, False);
    XImage* before = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!before) {
        std::fprintf(stderr, "bench_first_pixel: cannot read the screen\n");
        return 1;
    }
    // Drawing into any window on the screen damages the root, whose damage includes its inferiors.
    const Damage damage = XDamageCreate(display, root, XDamageReportRawRectangles);
    XSync(display, False);

    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "bench_first_pixel: cannot run %s\n", argv[first]);
        _exit(127);
    }
    double found = -1, cpuMs = 0;
    const int fd = ConnectionNumber(display);
    while (found < 0 && Now() - start < timeout) {
        while (XPending(display) > 0 && found < 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify) continue;
            // Stamped as the damage arrives, before the area is read back (a whole screen takes a while).
            const double arrived = Now();
            const double used = ProcessCpuSeconds(child);
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (Changed(display, root, notify.area, before)) {
                found = arrived;
                cpuMs = 1000 * used;
            }
        }
        if (found >= 0) break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_first_pixel: %s ended before changing a pixel\n", argv[first]);
            return 1;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 5);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    if (found < 0) {
        std::fprintf(stderr, "bench_first_pixel: no pixel changed within %.0f s\n", timeout);
        return 1;
    }
    std::printf("first_pixel_ms %.1f cpu_ms %.1f\n", 1000 * (found - start), cpuMs);
    return 0;
}
