// The SDL/X11 host's window: full screen, ordinary, or another program's X11 window taken over; the
// OpenGL question settled before SDL makes it; the presenter that draws in it.
#include "host/sdl/session.h"

#include "host/sdl/sdl_x11.h"
#include "host/x11/gl_probe.h"
#include "host/x11/presenter_x11_image.h"
#include "host/x11/x_errors.h"
#include "loop/debug_log.h"
#include "loop/session_signals.h"
#include "resources/saver_icon.h"

#include <cstdio>
#include <vector>

namespace vorla::host::sdl {

using loop::Debug;

void Session::OpenPresenter() {
    const PresenterWish wish = request.noGl || request.colourMap ? PresenterWish::CpuOnly
                               : request.forceGl                 ? PresenterWish::OpenGl
                                                                 : PresenterWish::Automatic;
    std::string why;
    // Nothing draws a true-colour picture on a colour-map display: refused alike in every mode.
    if (DisplayHasTooFewColours(window, &why)) throw SessionFailure("cannot draw on this display: " + why);
    if (request.colourMap) {
        why = colourMapWhy;
        const SdlX11 x11 = X11OfSdlWindow(window);
        if (why.empty() && !x11.display) why = "not an X11 window";
        if (why.empty())
            presenter = x11::CreateX11ColourMapPresenter(x11.display, x11.window, width, height,
                                                         ownX11.OwnWindowColourMap(),
                                                         request.place == loop::SaverPlace::FullScreen, &why);
        // The saver still runs, and says why the colours are not the X server's to look up.
        if (!presenter && !colourMapRefusalSaid)
            std::fprintf(stderr, "vorla: --colour-map: %s; looking the colours up on the CPU\n", why.c_str());
        colourMapRefusalSaid = !presenter;
    }
    if (!presenter) presenter = CreatePresenter(window, width, height, wish, glWhy, &why);
    if (presenter) {
        presenter->MeasureCopies(request.stats);
        if (request.fps) {
            frameRate = FrameRateMeter{}; // a new presenter counts its frames from 0
            presenter->SetOverlay(frameRate.Text());
        }
        if (!why.empty()) Debug("presenter " + std::string(presenter->Name()) + " after " + why);
        return;
    }
    if (why.find("pixel format") != std::string::npos)
        throw SessionFailure("the window's visual has no colour format SDL can draw (" + why +
                             "); a true-colour display of 15 bits or more is needed");
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool wayland = driver && std::string(driver) == "wayland";
    throw SessionFailure("cannot draw in the window (" + why + ")",
                         wayland        ? "try --gl, or XWayland with DISPLAY set and SDL_VIDEODRIVER=x11"
                         : request.noGl ? "try without --no-gl, or --gl"
                                        : "try --gl, or --no-gl");
}

// Takes an X11 window SDL did not create as SDL's window: with OpenGL where glFlag asks for it and
// the window's visual allows it, else without (glFlag then says which it got). window stays null
// when SDL cannot take it at all.
void Session::TakeX11Window(uint64_t id) {
    const void* handle = reinterpret_cast<const void*>(static_cast<uintptr_t>(id));
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, glFlag ? "1" : "0");
    window = SDL_CreateWindowFrom(handle);
    if (!window && glFlag) {
        // The window's visual may not do OpenGL: take it without.
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
        glFlag = 0;
        window = SDL_CreateWindowFrom(handle);
    }
    if (window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) glFlag = 0;
    // SDL reads the window's attributes without asking whether that worked: were the window gone
    // meanwhile, what SDL keeps of its visual is garbage, and nothing may use it.
    if (window) CheckX11Errors();
}

// Takes the X11 window named on the command line as SDL's window, with OpenGL where its visual
// allows it, and reads its size.
void Session::AdoptForeignWindow() {
    x11::ForeignWindowInfo info = ownX11.InspectForeignWindow(&windowId);
    if (!info.exists || !info.error.empty()) throw SessionFailure(info.error);
    TakeX11Window(windowId);
    if (windowGone) return;
    if (!window) throw SessionFailure(std::string("cannot use X11 window: ") + SDL_GetError());
    width = info.width;
    height = info.height;
    CheckDisplaySize(width, height);
}

// The emulated display has sides of at most emu::MaxScreenSide pixels (as do SDL's windows).
void Session::CheckDisplaySize(int w, int h) const {
    if (w <= emu::MaxScreenSide && h <= emu::MaxScreenSide) return;
    throw SessionFailure(
        "the area to draw in is " + std::to_string(w) + "x" + std::to_string(h) +
            " pixels, beyond the saver's limit of " + std::to_string(emu::MaxScreenSide) + " pixels a side",
        request.place == loop::SaverPlace::FullScreen ? "try --monitor N, or -w"
                                                      : "give it a smaller window, or try -w");
}

// SDL loads the OpenGL driver as soon as it makes a window for OpenGL, so whether the window is made
// for it is settled first, without a driver in the saver (see host/x11/gl_probe.h): glWhy says why
// not. Without X11 (Wayland) the GL presenter itself finds out, as before.
Uint32 Session::GlWindowWanted() {
    if (request.noGl || request.colourMap) return 0;
    if (!DriverIsX11()) return GlWindowFlags();
    Display* display = ownX11.OwnX11Display(&glWhy);
    if (!display) return 0;
    if (!request.forceGl && !x11::DirectRenderingPossible(display, &glWhy)) return 0;
    // The largest the saver draws on this screen (full screen; a window is smaller).
    const x11::GlProbeResult probe = x11::ProbeGlInChild(
        DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)),
        GlProbeTimeoutMs, [] { return loop::EndSignal() != 0; });
    if (probe.stopped) {
        windowGone = true; // asked to end: nothing is opened, and the teardown has nothing to do
        return 0;
    }
    if (!probe.works) {
        glWhy = probe.why;
        if (request.forceGl) std::fprintf(stderr, "vorla: --gl: not using OpenGL: %s\n", glWhy.c_str());
        return 0;
    }
    if (!request.forceGl && x11::RendererIsSoftware(probe.renderer)) {
        glWhy = "OpenGL renders in software (" + probe.renderer + "); --gl uses it all the same";
        return 0;
    }
    Debug("OpenGL renders with " + probe.renderer + " (the probe took " + std::to_string(probe.tookMs) +
          " ms)");
    return GlWindowFlags();
}

// Whether SDL's video runs on its X11 driver (once started).
bool Session::DriverIsX11() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string(driver) == "x11";
}

// The X11 window the saver draws in (0 without X11).
uint64_t Session::OwnX11Window() const {
    if (foreign) return windowId;
    if (ownWindow) return ownWindow;
    return window ? X11WindowOf(window) : 0;
}

// An X error the process's handler recorded: the saver's window gone (its owner, or another client,
// destroyed it) ends the saver as a closed window does; anything else ends it with one request.
void Session::CheckX11Errors() {
    x11::XErrorNote note;
    if (!x11::TakeXError(&note)) return;
    const uint64_t id = OwnX11Window();
    if (id != 0 && ownX11.QueryForeignWindow(id) == x11::ForeignWindowState::Gone) {
        Debug("the window is gone (" + note.Describe() + ")");
        windowGone = true;
        return;
    }
    throw SessionFailure("the X server refused a request (" + note.Describe() + ")",
                         "try --no-gl; VORLA_DEBUG=1 tells more");
}

// --colour-map: the DirectColor visual a window of the saver's own is made with (and then without
// OpenGL), for the X server's lookup needs it from the start, and with it the colour map
// (x11_window.h); 0 without the flag, or with colourMapWhy saying why there is none. x11: whether
// SDL's video runs on its X11 driver (before SDL starts: whether that is the driver it will start).
unsigned long Session::ColourMapVisual(bool x11) {
    if (!request.colourMap) return 0;
    if (!x11) {
        const char* driver = SDL_GetCurrentVideoDriver();
        colourMapWhy = std::string("SDL's ") + (driver ? driver : "") + " driver is not X11";
        return 0;
    }
    Display* display = ownX11.OwnX11Display(&colourMapWhy);
    return display ? x11::ColourMapVisualId(display, &colourMapWhy) : 0;
}

void Session::CreateOwnWindow(int x, int y, int w, int h, Uint32 flags) {
    if (colourMapVisual) {
        // A window of the colour-map visual is ours, made with its colour map in one place.
        ownWindow = ownX11.CreateManagedWindow(w, h, colourMapVisual);
        if (!ownWindow) throw SessionFailure("cannot create a window of the DirectColor visual");
        TakeX11Window(ownWindow);
        if (windowGone) return;
        if (!window) throw SessionFailure(std::string("cannot use the window: ") + SDL_GetError());
        if (Display* sdlDisplay = X11OfSdlWindow(window).display)
            ownX11.TakeOwnWindowInput(sdlDisplay, ownWindow, false);
        return;
    }
    flags |= glFlag | SDL_WINDOW_ALLOW_HIGHDPI;
    window = SDL_CreateWindow("Kel Vorla", x, y, w, h, flags);
    if (!window && glFlag) {
        glFlag = 0;
        window = SDL_CreateWindow("Kel Vorla", x, y, w, h, flags & ~SDL_WINDOW_OPENGL);
    }
    if (!window) throw SessionFailure(std::string("cannot create a window: ") + SDL_GetError());
    const resources::IconImage& icon = resources::SaverIcon();
    if (icon.size > 0) {
        SDL_Surface* image =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.argb.data()), icon.size, icon.size,
                                               32, icon.size * 4, SDL_PIXELFORMAT_ARGB8888);
        if (image) SDL_SetWindowIcon(window, image);
        SDL_FreeSurface(image);
    }
}

// ---- Full screen ----
// -s covers every monitor of the X screen that DISPLAY names (as the saver covers the whole virtual
// screen on Windows), or with --monitor N that monitor alone, with a cover window of our own:
// override-redirect, as screen savers' windows are, so no window manager is asked (SDL's full-screen
// window waits for one to answer: 100 ms where none runs, and under openbox the screen was covered
// 140 ms after the exec against 12 ms with the cover window), and it is made and mapped on the
// saver's own connection before SDL's video starts, so the screen is covered at once; SDL takes the
// window once it has started. The keyboard and pointer are grabbed for it (TakeOwnWindowInput).
// Without X11 (SDL's Wayland driver) the monitors are SDL's displays, and SDL's full-screen window
// covers the first one unless --monitor names another.

// The area full screen covers, from the monitors (with X11 RandR's on the saver's own connection,
// else SDL's displays); a SessionFailure when there is none to cover, or it is beyond the saver's size.
x11::MonitorArea Session::FullScreenArea(bool x11) {
    std::vector<x11::MonitorArea> monitors;
    std::string monitorsWhy;
    if (x11) {
        monitors = ownX11.ScreenMonitors(&monitorsWhy);
    } else {
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect b{};
            if (SDL_GetDisplayBounds(i, &b) == 0) monitors.push_back(x11::MonitorArea{b.x, b.y, b.w, b.h});
        }
        monitorsWhy = SDL_GetError();
    }
    if (monitors.empty())
        throw SessionFailure("cannot read the monitors: " +
                             (monitorsWhy.empty() ? std::string("the display lists none") : monitorsWhy));
    if (!request.monitorName.empty())
        throw SessionFailure("--monitor " + request.monitorName + ": monitors are named on Wayland only",
                             "give the monitor's number, as xrandr --listmonitors counts from 0");
    if (request.monitor >= static_cast<int>(monitors.size()))
        throw SessionFailure("--monitor " + std::to_string(request.monitor) + ": there " +
                                 (monitors.size() == 1
                                      ? "is 1 monitor (0)"
                                      : "are " + std::to_string(monitors.size()) + " monitors (0 to " +
                                            std::to_string(monitors.size() - 1) + ")"),
                             x11 ? "see xrandr --listmonitors" : "the compositor's outputs are the monitors");
    const x11::MonitorArea area =
        request.monitor >= 0 ? monitors[request.monitor] : (x11 ? x11::CoverOf(monitors) : monitors[0]);
    Debug("full screen: " + std::to_string(monitors.size()) + " monitor(s), covering " +
          std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x) +
          "+" + std::to_string(area.y));
    CheckDisplaySize(area.width, area.height);
    fullScreenWidth = area.width;
    fullScreenHeight = area.height;
    return area;
}

void Session::MapCoverWindow(const x11::MonitorArea& area) {
    ownWindow = ownX11.CreateCoverWindow(area, colourMapVisual);
    if (!ownWindow) throw SessionFailure("cannot create a window covering the screen");
}

// Full screen's cover window, made and mapped on the saver's own connection before SDL's video
// starts. Where the connection cannot be opened, SDL's start says why, as before.
void Session::CoverBeforeVideo() {
    if (request.place != loop::SaverPlace::FullScreen) return;
    std::string why;
    if (!ownX11.OwnX11Display(&why)) return;
    colourMapVisual = ColourMapVisual(true);
    MapCoverWindow(FullScreenArea(true));
    coverBeforeVideo = true;
    Debug("the cover window is mapped before SDL's video starts");
}

void Session::OpenFullScreenWindow() {
    if (!DriverIsX11()) {
        const x11::MonitorArea area = FullScreenArea(false);
        const int sdlDisplay = request.monitor >= 0 ? request.monitor : 0;
        CreateOwnWindow(SDL_WINDOWPOS_UNDEFINED_DISPLAY(sdlDisplay),
                        SDL_WINDOWPOS_UNDEFINED_DISPLAY(sdlDisplay), area.width, area.height,
                        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
        MeasureOwnWindow();
        return;
    }
    if (!coverBeforeVideo) MapCoverWindow(FullScreenArea(true));
    // SDL makes its OpenGL contexts for the first X screen's visuals: elsewhere they fail (and have
    // been seen to bring Xvfb down), so the window is drawn without OpenGL there.
    if (ownX11.DisplayScreenNumber() != 0) glFlag = 0;
    TakeX11Window(ownWindow);
    if (windowGone) return;
    if (!window) throw SessionFailure(std::string("cannot use the full-screen window: ") + SDL_GetError());
    if (Display* sdlDisplay = X11OfSdlWindow(window).display)
        ownX11.TakeOwnWindowInput(sdlDisplay, ownWindow, true);
    width = fullScreenWidth;
    height = fullScreenHeight;
}

// The size of a window of our own in drawable pixels (HiDPI full screen: the display's).
void Session::MeasureOwnWindow() {
    SDL_GetWindowSize(window, &width, &height);
    if (request.place == loop::SaverPlace::FullScreen) {
        // The window may not have its full-screen size yet: the area it is to cover.
        width = fullScreenWidth;
        height = fullScreenHeight;
    }
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (pw > 0 && ph > 0 && request.place != loop::SaverPlace::FullScreen) {
        width = pw;
        height = ph;
    } else if (pw > width && width > 0) {
        // HiDPI full screen: the display in drawable pixels.
        height = height * pw / width;
        width = pw;
    }
}

void Session::OpenWindow() {
    glFlag = GlWindowWanted();
    if (windowGone) return;
    if (!coverBeforeVideo) colourMapVisual = ColourMapVisual(DriverIsX11());
    if (colourMapVisual) glFlag = 0;
    if (!glFlag && !glWhy.empty()) Debug("a window without OpenGL: " + glWhy);
    if (request.place == loop::SaverPlace::InWindow) {
        windowId = request.root ? 0 : request.windowId;
        foreign = true;
        AdoptForeignWindow();
    } else if (request.place == loop::SaverPlace::FullScreen) {
        OpenFullScreenWindow();
    } else {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            throw SessionFailure(std::string("cannot read the display mode: ") + SDL_GetError());
        CreateOwnWindow(SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mode.w * 2 / 3, mode.h * 2 / 3,
                        SDL_WINDOW_RESIZABLE);
        MeasureOwnWindow();
    }
    if (windowGone) return;
    if (width <= 0 || height <= 0) throw SessionFailure("the window has no area to draw in");
    CheckDisplaySize(width, height);
    OpenPresenter();
    CheckX11Errors();
    SDL_DisplayMode current;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &current) == 0 && current.refresh_rate > 0)
        loop.SetFrameInterval(static_cast<DWORD>(1000 / current.refresh_rate));
}

} // namespace vorla::host::sdl
