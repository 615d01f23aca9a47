// SDL's video for the SDL/X11 host: the driver that suits the run (X11 where DISPLAY is meant, never
// SDL's offscreen one, never a Wayland compositor without a seat), SDL without signal handlers of
// its own, and the process's X error handlers in place before and after SDL's.
#include "host/sdl/session.h"

#include "base/environment.h"
#include "host/wayland/wayland_seat.h"
#include "host/x11/gl_probe.h"
#include "host/x11/lost_connection.h"
#include "host/x11/x_errors.h"
#include "host/x11/x11_window.h"
#include "loop/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace vorla::host::sdl {
namespace {

using loop::Debug;

// SDL's Wayland driver crashes inside SDL_Init on a compositor without a seat. When SDL would go to
// such a compositor, X11 (XWayland) is taken instead where DISPLAY names one; false (and a message)
// when there is nothing else.
bool AvoidSeatlessWayland() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // SDL tries X11 first when DISPLAY is set, unless told otherwise.
    const bool waylandFirst =
        driver && *driver ? std::strstr(driver, "wayland") == driver : !IsSet("DISPLAY");
    if (!waylandFirst || !IsSet("WAYLAND_DISPLAY")) return true;
    std::string why;
    if (wayland::AskWaylandSeat(&why) != wayland::WaylandSeat::Missing) return true;
    if (IsSet("DISPLAY")) {
        Debug(std::string("the Wayland compositor ") + why + ": using X11 on DISPLAY " +
              std::getenv("DISPLAY"));
        setenv("SDL_VIDEODRIVER", "x11", 1);
        return true;
    }
    std::fprintf(stderr,
                 "vorla: the Wayland compositor at WAYLAND_DISPLAY=%s %s, and SDL cannot start on it; set "
                 "DISPLAY for X11 or XWayland, or use vorla-render for headless use\n",
                 std::getenv("WAYLAND_DISPLAY"), why.c_str());
    return false;
}

// SDL_Init connects to the D-Bus session bus (for its screen-saver inhibition and input methods,
// neither of which a screen saver uses). Where no session bus is known, neither named by
// DBUS_SESSION_BUS_ADDRESS nor at $XDG_RUNTIME_DIR/bus, D-Bus would start one through dbus-launch for
// the X display (a new bus daemon on a display that had none), which delayed the first picture by 10
// ms or more: SDL is then told there is none. A bus that exists is used as before.
void SkipStartingASessionBus() {
    if (IsSet("DBUS_SESSION_BUS_ADDRESS")) return;
    if (IsSet("XDG_RUNTIME_DIR")) {
        const std::string bus = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bus";
        if (access(bus.c_str(), F_OK) == 0) return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// SDL's X11 start opens an input method for text input, and for a UTF-8 locale Xlib parses the
// locale's whole Compose table there: about 7 ms of CPU, half of SDL_Init. The saver takes no text
// (only that a key was pressed, and which), so for SDL_Init alone Xlib is given an empty Compose
// file through XCOMPOSEFILE, the one way to say so; the user's own value (or none) is back before
// anything else runs, so no program the saver starts sees it. The locale is left alone.
class NoComposeTableDuringInit {
  public:
    NoComposeTableDuringInit() {
        if (const char* value = std::getenv(Name)) userValue_ = value;
        hadValue_ = std::getenv(Name) != nullptr;
        setenv(Name, "/dev/null", 1);
    }
    ~NoComposeTableDuringInit() {
        if (hadValue_)
            setenv(Name, userValue_.c_str(), 1);
        else
            unsetenv(Name);
    }
    NoComposeTableDuringInit(const NoComposeTableDuringInit&) = delete;
    NoComposeTableDuringInit& operator=(const NoComposeTableDuringInit&) = delete;

  private:
    static constexpr const char* Name = "XCOMPOSEFILE";
    bool hadValue_ = false;
    std::string userValue_;
};

bool InitSdlVideo() {
    NoComposeTableDuringInit noCompose;
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

} // namespace

bool ChooseVideo(bool* x11Meant) {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "vorla: no display to show the saver on (DISPLAY is not set); use vorla-render for "
                     "headless use\n");
        return false;
    }
    if (!AvoidSeatlessWayland()) return false;
    // The window class (X11) and application id (Wayland) that desktops file the saver's window under.
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", "vorla");
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", "vorla");
    // With DISPLAY set and no Wayland compositor named, X11 is meant. Were its display not to open,
    // SDL would go on to Wayland (whose library prints a line of its own when there is none) and to
    // its offscreen driver, and the reason would be lost.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    *x11Meant =
        chosen && *chosen ? std::strcmp(chosen, "x11") == 0 : IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
    if (*x11Meant && !(chosen && *chosen)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // No X error may reach Xlib's default handler, which exits with status 1, from the first X call
    // on; a broken X connection (SDL's, or the saver's own) ends the process with status 2.
    x11::InstallXErrorHandler();
    x11::EndProcessOnLostXConnection();
    return true;
}

bool StartVideo(const loop::SaverRequest& request, bool x11Meant) {
    // The session's own handlers answer SIGTERM, SIGINT and SIGHUP (loop/session_signals.h); SDL's
    // would turn a signal that comes before them into a quit event, and the process would end with 0.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SkipStartingASessionBus();
    if (!InitSdlVideo()) {
        if (x11Meant) {
            // SDL says only that X11 is not available; a connection tried once more says why.
            const std::string why = x11::WhyDisplayDoesNotOpen();
            std::fprintf(stderr,
                         "vorla: cannot open the X display \"%s\" (%s); for headless use try vorla-render\n",
                         IsSet("DISPLAY") ? std::getenv("DISPLAY") : "", why.empty() ? SDL_GetError() : why.c_str());
        } else {
            std::fprintf(stderr,
                         "vorla: cannot start SDL video (%s); is DISPLAY set? For headless use try "
                         "vorla-render\n",
                         SDL_GetError());
        }
        return false;
    }
    // Only a window system will do: SDL's offscreen driver would run the saver where nobody sees it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver ? driver : "";
    if (driverName != "x11" && driverName != "wayland") {
        std::fprintf(stderr,
                     "vorla: no display to show the saver on (SDL video driver \"%s\"); set DISPLAY, or "
                     "use vorla-render for headless use\n",
                     driverName.c_str());
        SDL_Quit();
        return false;
    }
    if (request.place == loop::SaverPlace::InWindow && driverName != "x11") {
        std::fprintf(stderr,
                     "vorla: drawing into another program's window needs X11 (SDL uses %s); set "
                     "SDL_VIDEODRIVER=x11, or use vorla-render for headless use\n",
                     driverName.c_str());
        SDL_Quit();
        return false;
    }
    // SDL draws on Wayland through EGL whatever the presenter (its software renderer too), and an
    // OpenGL driver may crash under an address-space limit.
    if (const long long limit = x11::AddressSpaceLimitKiB(); limit > 0 && driverName == "wayland") {
        std::fprintf(
            stderr,
            "vorla: SDL draws on Wayland only through OpenGL, which an address-space limit (ulimit -v "
            "%lld) may crash; Vorla's own Wayland host (-s or --wallpaper, without -fps and "
            "--colour-map) draws without it, as XWayland does (DISPLAY set, SDL_VIDEODRIVER=x11)\n",
            limit);
        SDL_Quit();
        return false;
    }
    // SDL's video init put in handlers of its own (its error handler ends up in Xlib's default):
    // ours again, for SDL's connection and the saver's own.
    if (driverName == "x11") {
        x11::InstallXErrorHandler();
        x11::EndProcessOnLostXConnection();
    }
    return true;
}

} // namespace vorla::host::sdl
