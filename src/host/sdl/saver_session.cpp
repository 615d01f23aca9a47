#include "host/sdl/saver_session.h"

#include "loop/closing_rules.h"
#include "host/sdl/frame_rate_overlay.h"
#include "host/sdl/presenter.h"
#include "loop/saver_window_cycle.h"
#include "host/sdl/settings_overrides.h"
#include "host/sdl/show_gate.h"
#include "host/sdl/sdl_x11.h"
#include "host/sdl/termination_signal.h"
#include "host/wayland/wayland_seat.h"
#include "host/x11/gl_probe.h"
#include "host/x11/lost_connection.h"
#include "host/x11/presenter_x11_image.h"
#include "host/x11/x11_window.h"
#include "host/x11/x_errors.h"
#include "loop/saver_loop.h"
#include "platform/win32.h"
#include "resources/saver_icon.h"
#include "saver/saver_shell.h"
#include "saver/settings_store.h"
#include "saver/settings_table.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorla::host {
namespace {

constexpr Uint32 ForeignWindowCheckMs = 250;
// How long the OpenGL probe's child process may take to make its context (a driver may hang): a
// second of nothing on the screen is as long as a start may take before it looks broken (the start
// itself takes under 0.1 s); a yes in the second half of it is not trusted (host/x11/gl_probe.h).
constexpr int GlProbeTimeoutMs = 1000;

// With --stats, SIGUSR1 asks for the counters as they are now (a benchmark reads two of these lines
// to count the frames presented between them).
volatile std::sig_atomic_t StatsRequested = 0;
void RequestStats(int) {
    StatsRequested = 1;
}

// How often the monitor's power state is asked for (one round trip).
constexpr Uint32 MonitorCheckMs = 500;
// With an X connection of our own, SDL's events are pumped when the X server has some for it, and
// at least this often (a signal's quit event may wait for it): a pump reads the connection several
// times over, so one on every wake-up would cost more than the waiting.
constexpr Uint32 PumpMs = 100;

// SIGCONT: the process was stopped (and nothing it showed was brought up to date meanwhile).
volatile std::sig_atomic_t ContinuedSignal = 0;
void NoteContinued(int) {
    ContinuedSignal = 1;
}

// A reason the saver cannot run, and what the user may try instead.
struct SessionFailure : std::runtime_error {
    explicit SessionFailure(const std::string& reason,
                            std::string tryInstead = "try --help, or vorla-render for headless use")
        : std::runtime_error(reason), advice(std::move(tryInstead)) {}
    std::string advice;
};

bool DebugEnabled() {
    return std::getenv("VORLA_DEBUG") != nullptr;
}

void Debug(const std::string& text) {
    if (DebugEnabled()) std::fprintf(stderr, "vorla: %s\n", text.c_str());
}

struct Session {
    const CommandLine& line;
    SDL_Window* window = nullptr;
    bool foreign = false;
    uint64_t windowId = 0;
    int width = 0;
    int height = 0;
    Uint32 glFlag = 0; // SDL_WINDOW_OPENGL when the window can take an OpenGL context
    std::string glWhy; // why the window is made without OpenGL, when it is
    // --colour-map: why the window could not be made for the X server's lookup (empty when it was).
    std::string colourMapWhy;
    bool colourMapRefusalSaid = false; // once, not again at every resize
    std::unique_ptr<Presenter> presenter;
    HWND saverWindow = nullptr;
    // A window of our own (X11: full screen's cover window, or -w's window of the colour-map visual)
    // that SDL took over; 0 when SDL made the window.
    uint64_t ownWindow = 0;
    unsigned long colourMapVisual = 0; // --colour-map: the visual of our own window (ColourMapVisual)
    int fullScreenWidth = 0;           // the area the full-screen window covers
    int fullScreenHeight = 0;
    bool sizeChanged = false; // the window said it changed size; checked once its events are read
    bool erased = false;
    bool windowGone = false;
    // The saver's timers, catching up, hidden batches and the pacing of presents.
    loop::SaverLoop loop;
    loop::StepResult step;
    Uint32 nextWindowCheck = 0;
    FrameRateMeter frameRate; // -fps
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    ShowGate gate;
    bool watching = false;
    Display* sdlConnection = nullptr; // SDL's X connection, for the wait while watching
    Uint32 nextMonitorCheck = 0;
    Uint32 nextPump = 0;

    explicit Session(const CommandLine& l) : line(l) {
        loop.SetPresenter([this](const emu::ScreenChanges& changes) { ShowFrame(changes); });
    }
    ~Session();

    void OpenWindow();
    Uint32 GlWindowWanted();
    uint64_t OwnX11Window() const;
    void CheckX11Errors();
    void CheckDisplaySize(int w, int h) const;
    unsigned long ColourMapVisual();
    void CreateOwnWindow(int x, int y, int w, int h, Uint32 flags);
    void OpenFullScreenWindow();
    void AdoptForeignWindow();
    void TakeX11Window(uint64_t id);
    void MeasureOwnWindow();
    void OpenPresenter();
    bool OpenSaver(POINT cursor);
    // Resizing: the current image ends and the saver starts afresh at the window's new size.
    void CheckOwnWindowSize();
    void CheckForeignWindowSize(int newWidth, int newHeight);
    void RestartAtNewSize();
    bool WindowVisible() const;
    void Run();
    void HandleEvent(const SDL_Event& event);
    void SendInput(UINT message, WPARAM wParam, LPARAM lParam);
    void EraseBackgroundOnce();
    void ShowFrame(const emu::ScreenChanges& changes);
    Uint32 WaitTime() const;
    void WatchVisibility();
    void UpdateVisibility();
    void TellVisibility();
    POINT StartCursorPosition() const;
    void PrintStats() const;
    void End();
};

Session::~Session() {
    presenter.reset();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    DestroyOwnWindow(ownWindow);
}

void Session::OpenPresenter() {
    const PresenterWish wish = line.noGl || line.colourMap ? PresenterWish::CpuOnly
                               : line.forceGl              ? PresenterWish::OpenGl
                                                           : PresenterWish::Automatic;
    std::string why;
    // Nothing draws a true-colour picture on a colour-map display: refused alike in every mode.
    if (DisplayHasTooFewColours(window, &why)) throw SessionFailure("cannot draw on this display: " + why);
    if (line.colourMap) {
        why = colourMapWhy;
        const SdlX11 x11 = X11OfSdlWindow(window);
        if (why.empty() && !x11.display) why = "not an X11 window";
        if (why.empty())
            presenter =
                CreateX11ColourMapPresenter(x11.display, x11.window, width, height, OwnWindowColourMap(),
                                            line.mode == RunMode::FullScreen, &why);
        // The saver still runs, and says why the colours are not the X server's to look up.
        if (!presenter && !colourMapRefusalSaid)
            std::fprintf(stderr, "vorla: --colour-map: %s; looking the colours up on the CPU\n", why.c_str());
        colourMapRefusalSaid = !presenter;
    }
    if (!presenter) presenter = CreatePresenter(window, width, height, wish, glWhy, &why);
    if (presenter) {
        presenter->MeasureCopies(line.stats);
        if (line.fps) {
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
                         wayland     ? "try --gl, or XWayland with DISPLAY set and SDL_VIDEODRIVER=x11"
                         : line.noGl ? "try without --no-gl, or --gl"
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
    ForeignWindowInfo info = InspectForeignWindow(&windowId);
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
        line.mode == RunMode::FullScreen ? "try --monitor N, or -w" : "give it a smaller window, or try -w");
}

// SDL loads the OpenGL driver as soon as it makes a window for OpenGL, so whether the window is made
// for it is settled first, without a driver in the saver (see host/x11/gl_probe.h): glWhy says why
// not. Without X11 (Wayland) the GL presenter itself finds out, as before.
Uint32 Session::GlWindowWanted() {
    if (line.noGl || line.colourMap) return 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") return GlWindowFlags();
    Display* display = OwnX11Display(&glWhy);
    if (!display) return 0;
    if (!line.forceGl && !DirectRenderingPossible(display, &glWhy)) return 0;
    // The largest the saver draws on this screen (full screen; a window is smaller).
    const GlProbeResult probe =
        ProbeGlInChild(DisplayWidth(display, DefaultScreen(display)),
                       DisplayHeight(display, DefaultScreen(display)), GlProbeTimeoutMs,
                       [] { return TerminationSignal() != 0; });
    if (probe.stopped) {
        windowGone = true; // asked to end: nothing is opened, and the teardown has nothing to do
        return 0;
    }
    if (!probe.works) {
        glWhy = probe.why;
        if (line.forceGl) std::fprintf(stderr, "vorla: --gl: not using OpenGL: %s\n", glWhy.c_str());
        return 0;
    }
    if (!line.forceGl && RendererIsSoftware(probe.renderer)) {
        glWhy = "OpenGL renders in software (" + probe.renderer + "); --gl uses it all the same";
        return 0;
    }
    Debug("OpenGL renders with " + probe.renderer + " (the probe took " + std::to_string(probe.tookMs) + " ms)");
    return GlWindowFlags();
}

// The X11 window the saver draws in (0 without X11).
uint64_t Session::OwnX11Window() const {
    if (foreign) return windowId;
    if (ownWindow) return ownWindow;
    return window ? X11WindowOf(window) : 0;
}

// An X error the process's handler recorded: the saver's window gone (its owner, or another client,
// destroyed it) ends the saver as a closed window does; anything else ends it with one line.
void Session::CheckX11Errors() {
    XErrorNote note;
    if (!TakeXError(&note)) return;
    const uint64_t id = OwnX11Window();
    if (id != 0 && QueryForeignWindow(id) == ForeignWindowState::Gone) {
        Debug("the window is gone (" + note.Describe() + ")");
        windowGone = true;
        return;
    }
    throw SessionFailure("the X server refused a request (" + note.Describe() + ")",
                         "try --no-gl; VORLA_DEBUG=1 tells more");
}

// --colour-map: the DirectColor visual a window of the saver's own is made with (and then without
// OpenGL), for the X server's lookup needs it from the start, and with it the colour map
// (x11_window.h); 0 without the flag, or with colourMapWhy saying why there is none.
unsigned long Session::ColourMapVisual() {
    if (!line.colourMap) return 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") {
        colourMapWhy = std::string("SDL's ") + (driver ? driver : "") + " driver is not X11";
        return 0;
    }
    Display* display = OwnX11Display(&colourMapWhy);
    const unsigned long visual = display ? ColourMapVisualId(display, &colourMapWhy) : 0;
    if (visual) glFlag = 0;
    return visual;
}

void Session::CreateOwnWindow(int x, int y, int w, int h, Uint32 flags) {
    if (colourMapVisual) {
        // A window of the colour-map visual is ours, made with its colour map in one place.
        ownWindow = CreateManagedWindow(w, h, colourMapVisual);
        if (!ownWindow) throw SessionFailure("cannot create a window of the DirectColor visual");
        TakeX11Window(ownWindow);
        if (windowGone) return;
        if (!window) throw SessionFailure(std::string("cannot use the window: ") + SDL_GetError());
        if (Display* sdlDisplay = X11OfSdlWindow(window).display)
            TakeOwnWindowInput(sdlDisplay, ownWindow, false);
        return;
    }
    flags |= glFlag | SDL_WINDOW_ALLOW_HIGHDPI;
    window = SDL_CreateWindow("Kel Vorla", x, y, w, h, flags);
    if (!window && glFlag) {
        glFlag = 0;
        window = SDL_CreateWindow("Kel Vorla", x, y, w, h, flags & ~SDL_WINDOW_OPENGL);
    }
    if (!window) throw SessionFailure(std::string("cannot create a window: ") + SDL_GetError());
    const res::IconImage& icon = res::SaverIcon();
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
// screen on Windows), or with --monitor N that monitor alone. Where that area is one of SDL's own
// displays on the first screen and a window manager runs, SDL's full-screen window serves, so that
// the window manager knows it; any other area (another X screen, several monitors, part of a screen),
// any area without a window manager (where SDL waits 100 ms for one to answer its full-screen
// request), and --colour-map (whose window and colour map are ours) get a cover window of our own.
// Without X11 (Wayland) the monitors are SDL's displays, and the first one is covered unless
// --monitor names another.

void Session::OpenFullScreenWindow() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::string(driver) == "x11";
    std::vector<MonitorArea> monitors;
    std::string monitorsWhy;
    if (x11) {
        monitors = ScreenMonitors(&monitorsWhy);
    } else {
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect b{};
            if (SDL_GetDisplayBounds(i, &b) == 0) monitors.push_back(MonitorArea{b.x, b.y, b.w, b.h});
        }
        monitorsWhy = SDL_GetError();
    }
    if (monitors.empty())
        throw SessionFailure("cannot read the monitors: " +
                             (monitorsWhy.empty() ? std::string("the display lists none") : monitorsWhy));
    if (!line.monitorName.empty())
        throw SessionFailure("--monitor " + line.monitorName + ": monitors are named on Wayland only",
                             "give the monitor's number, as xrandr --listmonitors counts from 0");
    if (line.monitor >= static_cast<int>(monitors.size()))
        throw SessionFailure("--monitor " + std::to_string(line.monitor) + ": there " +
                                 (monitors.size() == 1
                                      ? "is 1 monitor (0)"
                                      : "are " + std::to_string(monitors.size()) + " monitors (0 to " +
                                            std::to_string(monitors.size() - 1) + ")"),
                             x11 ? "see xrandr --listmonitors" : "the compositor's outputs are the monitors");
    const MonitorArea area =
        line.monitor >= 0 ? monitors[line.monitor] : (x11 ? CoverOf(monitors) : monitors[0]);
    Debug("full screen: " + std::to_string(monitors.size()) + " monitor(s), covering " +
          std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x) +
          "+" + std::to_string(area.y));
    CheckDisplaySize(area.width, area.height);
    fullScreenWidth = area.width;
    fullScreenHeight = area.height;
    int sdlDisplay = -1;
    if (!x11) {
        sdlDisplay = line.monitor >= 0 ? line.monitor : 0;
    } else if (DisplayScreenNumber() == 0 && WindowManagerRuns() && !colourMapVisual) {
        for (int i = 0; i < SDL_GetNumVideoDisplays() && sdlDisplay < 0; ++i) {
            SDL_Rect b{};
            if (SDL_GetDisplayBounds(i, &b) == 0 && MonitorArea{b.x, b.y, b.w, b.h} == area) sdlDisplay = i;
        }
    }
    if (sdlDisplay >= 0) {
        CreateOwnWindow(SDL_WINDOWPOS_UNDEFINED_DISPLAY(sdlDisplay),
                        SDL_WINDOWPOS_UNDEFINED_DISPLAY(sdlDisplay), area.width, area.height,
                        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
        MeasureOwnWindow();
        return;
    }
    // SDL makes its OpenGL contexts for the first X screen's visuals: elsewhere they fail (and have
    // been seen to bring Xvfb down), so the window is drawn without OpenGL there.
    if (DisplayScreenNumber() != 0) glFlag = 0;
    ownWindow = CreateCoverWindow(area, colourMapVisual);
    if (!ownWindow) throw SessionFailure("cannot create a window covering the screen");
    TakeX11Window(ownWindow);
    if (windowGone) return;
    if (!window) throw SessionFailure(std::string("cannot use the full-screen window: ") + SDL_GetError());
    if (Display* sdlDisplay = X11OfSdlWindow(window).display) TakeOwnWindowInput(sdlDisplay, ownWindow, true);
    width = area.width;
    height = area.height;
}

// The size of a window of our own in drawable pixels (HiDPI full screen: the display's).
void Session::MeasureOwnWindow() {
    SDL_GetWindowSize(window, &width, &height);
    if (line.mode == RunMode::FullScreen) {
        // The window may not have its full-screen size yet: the area it is to cover.
        width = fullScreenWidth;
        height = fullScreenHeight;
    }
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (pw > 0 && ph > 0 && line.mode != RunMode::FullScreen) {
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
    colourMapVisual = ColourMapVisual();
    if (!glFlag && !glWhy.empty()) Debug("a window without OpenGL: " + glWhy);
    if (line.mode == RunMode::InWindow) {
        windowId = line.root ? 0 : line.windowId;
        foreign = true;
        AdoptForeignWindow();
    } else if (line.mode == RunMode::FullScreen) {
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

// The emulated display at the window's size with the saver window over it; false when the saver
// refused to start (the cursor in the hot corner).
bool Session::OpenSaver(POINT cursor) {
    saverWindow = OpenSaverWindow(width, height, cursor);
    erased = false;
    return saverWindow != nullptr;
}

bool Session::WindowVisible() const {
    if (foreign) return QueryForeignWindow(windowId) == ForeignWindowState::Viewable;
    const Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

// ---- Resizing ----
// A window whose size changed gets a new image of its new size: the saver window is destroyed (the
// teardown ends the current image and frees everything of it), the presenter is made for the new size,
// and a new saver window starts up exactly as the first did, at its first erase-background request.
// Nothing of the old picture is shown stretched or in a corner.

void Session::CheckOwnWindowSize() {
    if (!sizeChanged) return;
    sizeChanged = false;
    const int oldWidth = width, oldHeight = height;
    MeasureOwnWindow();
    if (width == oldWidth && height == oldHeight) return;
    RestartAtNewSize();
}

void Session::CheckForeignWindowSize(int newWidth, int newHeight) {
    if (newWidth == width && newHeight == height) return;
    // SDL reads a foreign window's size only when it takes the window: take it again.
    presenter.reset();
    SDL_DestroyWindow(window);
    window = nullptr;
    try {
        AdoptForeignWindow();
    } catch (const SessionFailure&) {
        if (QueryForeignWindow(windowId) != ForeignWindowState::Gone) throw;
        windowGone = true; // its owner destroyed it meanwhile: the saver ends as when it goes
    }
    if (windowGone) return;
    RestartAtNewSize();
}

void Session::RestartAtNewSize() {
    Debug("resized to " + std::to_string(width) + "x" + std::to_string(height) + ": starting afresh");
    CloseSaverWindow(saverWindow);
    saverWindow = nullptr;
    const emu::GdiCounters counters = emu::GetGdiCounters();
    Debug("image ended: " + std::to_string(counters.liveDCs) + " device contexts and " +
          std::to_string(counters.livePalettes) + " palettes left");
    presenter.reset();
    if (width <= 0 || height <= 0) throw SessionFailure("the window has no area to draw in");
    CheckDisplaySize(width, height);
    OpenPresenter();
    CheckX11Errors();
    if (windowGone) return;
    loop.DiscardChanges();
    // A resize is no new request to start by the user, so the hot corner does not refuse it; a window
    // too small to have anything outside that corner stays black until it grows.
    if (!OpenSaver(POINT{0, 0})) {
        Debug("the window is too small to start in");
        return;
    }
    if (WindowVisible()) EraseBackgroundOnce();
    TellVisibility();
    loop.PresentNow();
}

// Where the cursor rests on the emulated screen, for the saver's hot-corner test. The saver's own
// windows cover the display, so the pointer maps one to one. The hot corner is the user's way of
// keeping the full screen from starting; a window of another program (a preview) is no such start,
// so its cursor is put at the top-left, where only a window too small to have anything outside the
// corner refuses (and waits for a size to start in).
POINT Session::StartCursorPosition() const {
    if (foreign) return POINT{0, 0};
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    return POINT{x - wx, y - wy};
}

void Session::EraseBackgroundOnce() {
    if (erased || !saverWindow) return;
    erased = true;
    SendMessageA(saverWindow, WM_ERASEBKGND, 0, 0);
    loop.StartTimers();
    Debug("started: " + std::to_string(width) + "x" + std::to_string(height) + ", presenter " +
          presenter->Name());
    if (DebugEnabled()) {
        std::string values;
        for (const SettingDescription& s : Settings)
            values += std::string(" ") + s.key + "=" + std::to_string(SettingValue(s.id));
        Debug("settings:" + values + (line.panelDefaults ? " (xscreensaver's panel and its defaults)" : ""));
    }
}

// Input goes to the saver window, and through it to the library's rules for ending; while a window
// too small to start in has no saver window, straight to those rules.
void Session::SendInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (saverWindow)
        SendMessageA(saverWindow, message, wParam, lParam);
    else
        LibraryDefaultProc(nullptr, message, wParam, lParam);
}

void Session::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        Closing.closeRequested = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            if (event.window.event == SDL_WINDOWEVENT_SHOWN) gate.SetMapped(true);
            EraseBackgroundOnce();
            loop.RequestRedraw();
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            gate.SetMapped(false);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            gate.SetMapped(true);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            sizeChanged = true;
            loop.RequestRedraw();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Closing.closeRequested = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.repeat) break;
        SendInput(WM_KEYDOWN, event.key.keysym.sym == SDLK_ESCAPE ? 0x1B : event.key.keysym.sym, 0);
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const UINT message = event.button.button == SDL_BUTTON_RIGHT    ? WM_RBUTTONDOWN
                             : event.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                                        : WM_LBUTTONDOWN;
        SendInput(message, 0, MAKELPARAM(event.button.x, event.button.y));
        break;
    }
    case SDL_MOUSEMOTION:
        SetCursorPosition(event.motion.x, event.motion.y);
        SendInput(WM_MOUSEMOVE, 0, MAKELPARAM(event.motion.x, event.motion.y));
        break;
    default:
        break;
    }
}

void Session::ShowFrame(const emu::ScreenChanges& changes) {
    if (!presenter) return;
    presenter->Present(emu::ViewScreen(), changes);
    const Uint32 now = SDL_GetTicks();
    if (presenter->Stats().frames == 1) Debug("first frame presented"); // bench/presenter/startup.sh
    if (line.fps && frameRate.Update(presenter->Stats().frames, now)) {
        presenter->SetOverlay(frameRate.Text());
        loop.RequestRedraw();
    }
}

// Until the loop's next step, the next monitor check or the next look at a foreign window.
Uint32 Session::WaitTime() const {
    Uint32 wait = loop::SaverLoop::WaitMs(step, loop.Now(), ForeignWindowCheckMs);
    if (watching) {
        const int32_t untilCheck = static_cast<int32_t>(nextMonitorCheck - SDL_GetTicks());
        wait = std::min<Uint32>(wait, untilCheck <= 0 ? 0u : static_cast<Uint32>(untilCheck));
    }
    return wait;
}

void Session::Run() {
    OpenWindow();
    ApplySettingOverrides(line.overrides);
    SetScreenSaverDefaultHook(LibraryDefaultProc);
    ResetClosing(line.mode == RunMode::FullScreen ? ClosePolicy::AnyInput
                 : line.mode == RunMode::Windowed ? ClosePolicy::EscapeOrClick
                                                  : ClosePolicy::Never);
    const POINT cursor = StartCursorPosition();
    Debug("cursor at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y));
    // Movements count from where the pointer rests at the start: a cover window of our own, which
    // the pointer did not enter, hears of no motion before the user moves (SDL's own window gets one
    // as the pointer enters it, and that one is the origin).
    if (line.mode == RunMode::FullScreen && ownWindow) {
        Closing.origin = cursor;
        Closing.haveOrigin = true;
    }
    if (line.mode == RunMode::FullScreen) SDL_ShowCursor(SDL_DISABLE);

    if (windowGone) {
        End();
        return;
    }
    if (!OpenSaver(cursor)) {
        // The hot corner refuses the start of full screen and of -w; a window of another program (a
        // preview) is no request by the user to start, and waits for a size to start in.
        if (!foreign) {
            Debug("the cursor rests in the bottom-right corner: not starting");
            return;
        }
        Debug("the window is too small to start in: waiting for it to grow");
    }
    WatchVisibility();
    // A foreign window that is already on the screen will not announce itself again.
    if ((foreign && QueryForeignWindow(windowId) == ForeignWindowState::Viewable) || ownWindow)
        EraseBackgroundOnce();

    while (!Closing.closeRequested && !windowGone) {
        SDL_Event event;
        if (watching) {
            // Wake for the saver's timers, a due present and the X server only, cheaply, and ask
            // SDL for its events when the X server sent some (or a signal came), and now and then.
            const bool input = WaitForX11(sdlConnection, static_cast<int>(WaitTime()));
            const Uint32 now = SDL_GetTicks();
            if (input || static_cast<int32_t>(now - nextPump) >= 0) {
                while (!Closing.closeRequested && SDL_PollEvent(&event)) HandleEvent(event);
                nextPump = now + PumpMs;
            }
        } else if (SDL_WaitEventTimeout(&event, static_cast<int>(WaitTime()))) {
            HandleEvent(event);
            while (!Closing.closeRequested && SDL_PollEvent(&event)) HandleEvent(event);
        }
        if (Closing.closeRequested) break;
        if (!foreign) CheckOwnWindowSize();
        if (foreign) {
            const Uint32 now = SDL_GetTicks();
            if (static_cast<int32_t>(now - nextWindowCheck) >= 0) {
                int foreignWidth = width, foreignHeight = height;
                const ForeignWindowState state = QueryForeignWindow(windowId, &foreignWidth, &foreignHeight);
                if (state == ForeignWindowState::Gone) {
                    windowGone = true;
                    break;
                }
                CheckForeignWindowSize(foreignWidth, foreignHeight);
                if (windowGone) break;
                // SDL hears no expose events of a window it did not create: being on the screen is
                // the owner's request to paint.
                if (state == ForeignWindowState::Viewable) EraseBackgroundOnce();
                gate.SetMapped(state == ForeignWindowState::Viewable);
                nextWindowCheck = now + ForeignWindowCheckMs;
            }
        }
        UpdateVisibility();
        if (windowGone) break;
        TellVisibility();
        step = loop.Step();
        CheckX11Errors();
        if (windowGone) break;
        if (StatsRequested) {
            StatsRequested = 0;
            PrintStats();
        }
    }
    End();
}

// ---- Whether anybody can see the window: X11 map and visibility changes, the monitor's power
// state, and a stop of the whole process.

void Session::WatchVisibility() {
    const uint64_t id = foreign ? windowId : X11WindowOf(window);
    watching = id != 0 && WatchX11Window(id);
    sdlConnection = X11OfSdlWindow(window).display; // SDL's one connection, whatever window it has

    nextMonitorCheck = SDL_GetTicks();
}

void Session::UpdateVisibility() {
    if (ContinuedSignal) {
        ContinuedSignal = 0;
        gate.Resumed();
        Debug("continued: one fresh frame");
    }
    if (!watching) return;
    const X11WindowNews news = TakeX11WindowNews();
    if (news.closeAsked) Closing.closeRequested = true;
    if (news.destroyed) {
        Debug("the window was destroyed by another client");
        windowGone = true;
        return;
    }
    if (news.mapChanged) gate.SetMapped(news.mapped);
    if (news.visibilityChanged) gate.SetFullyObscured(news.fullyObscured);
    const Uint32 now = SDL_GetTicks();
    if (static_cast<int32_t>(now - nextMonitorCheck) >= 0) {
        gate.SetMonitorBlanked(MonitorBlankedByDpms());
        nextMonitorCheck = now + MonitorCheckMs;
    }
}

// The loop presents only what can be seen, and one fresh frame when it can be seen again.
void Session::TellVisibility() {
    loop.SetVisible(gate.Visible());
    if (gate.TakeFreshFrameNeeded()) loop.RequestFreshFrame();
}

void Session::End() {
    const bool started = SaverShell.AnimationTimer != 0;
    // WM_DESTROY: the saver stops its timer and tears everything down
    if (saverWindow) DestroyWindow(saverWindow);
    saverWindow = nullptr;
    const emu::GdiCounters counters = emu::GetGdiCounters();
    Debug(std::string(windowGone ? "window gone" : "closing") + "; teardown " +
          (started ? "ran" : "not needed") + ": " + std::to_string(counters.liveDCs) +
          " device contexts and " + std::to_string(counters.livePalettes) + " palettes left");
    if (!windowGone) {
        TellVisibility();
        loop.PresentNow(); // the blackened window the teardown leaves behind
    }
    if (line.stats && presenter) PrintStats();
}

void Session::PrintStats() const {
    const PresenterStats& s = presenter->Stats();
    std::timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double uptime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr,
                 "vorla stats: presenter %s, display %dx%d, frames %ld, palette uploads %ld, rows uploaded "
                 "%lld, bytes uploaded %lld, bytes per frame %.0f, process cpu %.3f s, uptime %.3f s, "
                 "recoloured frames %ld, recolour ms per frame %.3f, memcpy ms per frame %.3f\n",
                 presenter->Name(), width, height, s.frames, s.paletteUploads, s.rowsUploaded,
                 s.bytesUploaded, s.frames ? static_cast<double>(s.bytesUploaded) / s.frames : 0.0,
                 static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9, uptime,
                 s.recolouredFrames, s.recolouredFrames ? 1000 * s.recolourSeconds / s.recolouredFrames : 0.0,
                 s.copiedFrames ? 1000 * s.copySeconds / s.copiedFrames : 0.0);
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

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
    if (AskWaylandSeat(&why) != WaylandSeat::Missing) return true;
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

} // namespace

int RunSaverSession(const CommandLine& line) {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "vorla: no display to show the saver on (DISPLAY is not set); use vorla-render for "
                     "headless use\n");
        return 2;
    }
    if (!AvoidSeatlessWayland()) return 2;
    // The window class (X11) and application id (Wayland) that desktops file the saver's window under.
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", "vorla");
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", "vorla");
    // With DISPLAY set and no Wayland compositor named, X11 is meant. Were its display not to open,
    // SDL would go on to Wayland (whose library prints a line of its own when there is none) and to
    // its offscreen driver, and the reason would be lost.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool x11Meant =
        chosen && *chosen ? std::strcmp(chosen, "x11") == 0 : IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
    if (x11Meant && !(chosen && *chosen)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // No X error may reach Xlib's default handler, which exits with status 1, from the first X call
    // on; a broken X connection (SDL's, or the saver's own) ends the process with status 2.
    InstallXErrorHandler();
    EndProcessOnLostXConnection();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (x11Meant)
            std::fprintf(stderr,
                         "vorla: cannot open the X display \"%s\" (%s); for headless use try vorla-render\n",
                         IsSet("DISPLAY") ? std::getenv("DISPLAY") : "", SDL_GetError());
        else
            std::fprintf(stderr,
                         "vorla: cannot start SDL video (%s); is DISPLAY set? For headless use try "
                         "vorla-render\n",
                         SDL_GetError());
        return 2;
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
        return 2;
    }
    if (line.mode == RunMode::InWindow && driverName != "x11") {
        std::fprintf(stderr,
                     "vorla: drawing into another program's window needs X11 (SDL uses %s); set "
                     "SDL_VIDEODRIVER=x11, or use vorla-render for headless use\n",
                     driverName.c_str());
        SDL_Quit();
        return 2;
    }
    // SDL draws on Wayland through EGL whatever the presenter (its software renderer too), and an
    // OpenGL driver may crash under an address-space limit.
    if (const long long limit = AddressSpaceLimitKiB(); limit > 0 && driverName == "wayland") {
        std::fprintf(stderr,
                     "vorla: SDL draws on Wayland only through OpenGL, which an address-space limit (ulimit -v "
                     "%lld) may crash; Vorla's own Wayland host (-s or --wallpaper, without -fps and "
                     "--colour-map) draws without it, as XWayland does (DISPLAY set, SDL_VIDEODRIVER=x11)\n",
                     limit);
        SDL_Quit();
        return 2;
    }
    // SDL's video init put in handlers of its own (its error handler ends up in Xlib's default):
    // ours again, for SDL's connection and the saver's own.
    if (driverName == "x11") {
        InstallXErrorHandler();
        EndProcessOnLostXConnection();
    }
    CatchTerminationSignals();
    if (line.stats) std::signal(SIGUSR1, RequestStats);
    std::signal(SIGCONT, NoteContinued);
    int code = 0;
    try {
        Session session(line);
        session.Run();
    } catch (const SessionFailure& failure) {
        std::fprintf(stderr, "vorla: %s; %s\n", failure.what(), failure.advice.c_str());
        code = 2;
    }
    SDL_Quit();
    CloseX11();
    // Stopped by a signal (xscreensaver's SIGTERM): the teardown ran, and the process ends by it.
    EndByTerminationSignal();
    return code;
}

} // namespace vorla::host
