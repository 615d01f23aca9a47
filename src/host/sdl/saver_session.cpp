#include "host/sdl/saver_session.h"

#include "host/sdl/closing_rules.h"
#include "host/sdl/presenter.h"
#include "host/sdl/settings_overrides.h"
#include "host/sdl/show_gate.h"
#include "host/sdl/timer_catch_up.h"
#include "host/sdl/x11_window.h"
#include "host/x11/lost_connection.h"
#include "platform/win32.h"
#include "saver/saver_shell.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorla::host {
namespace {

constexpr Uint32 ForeignWindowCheckMs = 250;

// With --stats, SIGUSR1 asks for the counters as they are now (a benchmark reads two of these lines
// to count the frames presented between them).
volatile std::sig_atomic_t StatsRequested = 0;
void RequestStats(int) {
    StatsRequested = 1;
}

// How often the monitor's power state is asked for (one round trip).
constexpr Uint32 MonitorCheckMs = 500;
// While nothing is shown, SDL's events are pumped when the X server has some for it, and at least
// this often (a signal's quit event may wait for it).
constexpr Uint32 HiddenPumpMs = 100;
// While nothing is shown, the saver's timers are delivered in batches this far apart.
constexpr DWORD HiddenTimerBatchMs = 100;

// SIGCONT: the process was stopped (and nothing it showed was brought up to date meanwhile).
volatile std::sig_atomic_t ContinuedSignal = 0;
void NoteContinued(int) {
    ContinuedSignal = 1;
}

struct SessionFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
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
    std::unique_ptr<Presenter> presenter;
    HWND saverWindow = nullptr;
    bool erased = false;
    bool windowGone = false;
    bool redraw = true;
    emu::ScreenChanges pending;
    Uint32 frameMs = 16;
    Uint32 nextPresent = 0;
    Uint32 nextWindowCheck = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    ShowGate gate;
    bool watching = false;
    Uint32 nextMonitorCheck = 0;
    Uint32 nextPump = 0;
    DWORD lastTimerWake = 0;
    bool batching = false; // the last timers were delivered in a batch

    explicit Session(const CommandLine& l) : line(l) {}
    ~Session();

    void OpenWindow();
    void OpenPresenter(Uint32 windowFlags);
    void Run();
    void HandleEvent(const SDL_Event& event);
    void EraseBackgroundOnce();
    void CollectChanges();
    void PresentIfDue(bool force);
    void WatchVisibility();
    void UpdateVisibility();
    bool Unseen() const { return watching && !gate.Visible(); }
    void DeliverTimers();
    Uint32 WaitTime() const;
    POINT StartCursorPosition() const;
    void PrintStats() const;
    void End();
};

Session::~Session() {
    presenter.reset();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
}

void Session::OpenPresenter(Uint32 windowFlags) {
    std::string why;
    if (windowFlags & SDL_WINDOW_OPENGL) {
        presenter = CreateGlPresenter(window, width, height, line.forceGl, &why);
        if (presenter) return;
        Debug("OpenGL presenter unavailable (" + why + "), re-colouring on the CPU");
    }
    std::string cpuWhy;
    presenter = CreateCpuPresenter(window, width, height, &cpuWhy);
    if (presenter) return;
    // What the CPU lookup cannot write, OpenGL may draw, even in software.
    if ((windowFlags & SDL_WINDOW_OPENGL) && !line.forceGl) {
        presenter = CreateGlPresenter(window, width, height, true, &why);
        if (presenter) {
            Debug("the CPU lookup cannot draw here (" + cpuWhy + "): OpenGL in software");
            return;
        }
    }
    if (windowFlags & SDL_WINDOW_OPENGL) cpuWhy += "; nor can OpenGL (" + why + ")";
    throw SessionFailure("cannot draw on this display: " + cpuWhy);
}

void Session::OpenWindow() {
    const bool tryGl = !line.noGl;
    Uint32 glFlag = tryGl ? GlWindowFlags() : 0;
    if (line.mode == RunMode::InWindow) {
        windowId = line.root ? 0 : line.windowId;
        ForeignWindowInfo info = InspectForeignWindow(&windowId);
        if (!info.exists || !info.error.empty()) throw SessionFailure(info.error);
        foreign = true;
        if (tryGl) SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(windowId)));
        if (!window && tryGl) {
            // The window's visual may not do OpenGL: take it without.
            SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
            glFlag = 0;
            window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(windowId)));
        }
        if (!window) throw SessionFailure(std::string("cannot use X11 window: ") + SDL_GetError());
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) glFlag = 0;
        width = info.width;
        height = info.height;
        InstallX11ErrorRecorder();
    } else {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            throw SessionFailure(std::string("cannot read the display mode: ") + SDL_GetError());
        Uint32 flags = glFlag | SDL_WINDOW_ALLOW_HIGHDPI;
        int w = mode.w, h = mode.h, x = 0, y = 0;
        if (line.mode == RunMode::FullScreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        } else {
            flags |= SDL_WINDOW_RESIZABLE;
            w = mode.w * 2 / 3;
            h = mode.h * 2 / 3;
            x = y = SDL_WINDOWPOS_CENTERED;
        }
        window = SDL_CreateWindow("Kel Vorla", x, y, w, h, flags);
        if (!window && glFlag) {
            glFlag = 0;
            window = SDL_CreateWindow("Kel Vorla", x, y, w, h, flags & ~SDL_WINDOW_OPENGL);
        }
        if (!window) throw SessionFailure(std::string("cannot create a window: ") + SDL_GetError());
        if (line.mode == RunMode::FullScreen) {
            width = mode.w;
            height = mode.h;
        } else {
            SDL_GetWindowSize(window, &width, &height);
        }
        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(window, &pw, &ph);
        if (pw > 0 && ph > 0 && line.mode != RunMode::FullScreen) {
            width = pw;
            height = ph;
        } else if (pw > width) {
            // HiDPI full screen: the display in drawable pixels.
            height = height * pw / width;
            width = pw;
        }
    }
    if (width <= 0 || height <= 0) throw SessionFailure("the window has no area to draw in");
    OpenPresenter(glFlag);
    presenter->MeasureCopies(line.stats);
    SDL_DisplayMode current;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &current) == 0 && current.refresh_rate > 0)
        frameMs = static_cast<Uint32>(1000 / current.refresh_rate);
    if (frameMs == 0) frameMs = 1;
}

// Where the cursor rests on the emulated screen, for the saver's hot-corner test. The saver's own
// windows cover the display, so the pointer maps one to one; a foreign window (a preview, which may
// be small) is its own emulated screen, and the pointer's place on the real screen maps onto it in
// proportion, so the real screen's bottom-right corner is the emulated screen's corner as well.
POINT Session::StartCursorPosition() const {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    if (!foreign) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        return POINT{x - wx, y - wy};
    }
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return POINT{0, 0};
    return POINT{static_cast<LONG>(static_cast<long long>(x - bounds.x) * width / bounds.w),
                 static_cast<LONG>(static_cast<long long>(y - bounds.y) * height / bounds.h)};
}

void Session::EraseBackgroundOnce() {
    if (erased || !saverWindow) return;
    erased = true;
    SendMessageA(saverWindow, WM_ERASEBKGND, 0, 0);
    Debug("started: " + std::to_string(width) + "x" + std::to_string(height) + ", presenter " +
          presenter->Name());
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
            redraw = true;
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
            redraw = true;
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
        SendMessageA(saverWindow, WM_KEYDOWN,
                     event.key.keysym.sym == SDLK_ESCAPE ? 0x1B : event.key.keysym.sym, 0);
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const UINT message = event.button.button == SDL_BUTTON_RIGHT    ? WM_RBUTTONDOWN
                             : event.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                                        : WM_LBUTTONDOWN;
        SendMessageA(saverWindow, message, 0, MAKELPARAM(event.button.x, event.button.y));
        break;
    }
    case SDL_MOUSEMOTION:
        SetCursorPosition(event.motion.x, event.motion.y);
        SendMessageA(saverWindow, WM_MOUSEMOVE, 0, MAKELPARAM(event.motion.x, event.motion.y));
        break;
    default:
        break;
    }
}

void Session::CollectChanges() {
    const emu::ScreenChanges changes = emu::TakeScreenChanges();
    pending.palette = pending.palette || changes.palette;
    if (changes.firstRow < changes.lastRow) {
        if (pending.firstRow < pending.lastRow) {
            pending.firstRow = std::min(pending.firstRow, changes.firstRow);
            pending.lastRow = std::max(pending.lastRow, changes.lastRow);
        } else {
            pending.firstRow = changes.firstRow;
            pending.lastRow = changes.lastRow;
        }
    }
}

void Session::PresentIfDue(bool force) {
    CollectChanges();
    // Nobody would see it: what changed waits for the window to be seen again.
    if (!gate.Visible()) return;
    if (gate.TakeFreshFrameNeeded()) {
        redraw = true;
        force = true;
    }
    if (!pending.any() && !redraw) return;
    const Uint32 now = SDL_GetTicks();
    if (!force && static_cast<int32_t>(now - nextPresent) < 0) return;
    presenter->Present(emu::ViewScreen(), pending);
    pending = emu::ScreenChanges{};
    redraw = false;
    nextPresent = now + frameMs;
}

Uint32 Session::WaitTime() const {
    Uint32 wait = ForeignWindowCheckMs;
    const Uint32 now = SDL_GetTicks();
    DWORD due = 0;
    if (erased && NextTimerDue(&due)) {
        if (Unseen())
            due = std::max(due, lastTimerWake + HiddenTimerBatchMs,
                           [](DWORD a, DWORD b) { return static_cast<int32_t>(a - b) < 0; });
        const int32_t untilTimer = static_cast<int32_t>(due - GetTickCount());
        wait = std::min<Uint32>(wait, untilTimer <= 0 ? 0u : static_cast<Uint32>(untilTimer));
    }
    if (watching) {
        const int32_t untilCheck = static_cast<int32_t>(nextMonitorCheck - now);
        wait = std::min<Uint32>(wait, untilCheck <= 0 ? 0u : static_cast<Uint32>(untilCheck));
    }
    if (gate.Visible() && (pending.any() || redraw)) {
        const int32_t untilFrame = static_cast<int32_t>(nextPresent - now);
        wait = std::min<Uint32>(wait, untilFrame <= 0 ? 0u : static_cast<Uint32>(untilFrame));
    }
    return wait;
}

void Session::Run() {
    OpenWindow();
    ApplySettingOverrides(line.overrides);
    emu::CreateScreen(width, height, emu::DisplayMode::Palette8);
    SetScreenSaverDefaultHook(LibraryDefaultProc);
    ResetClosing(line.mode == RunMode::FullScreen ? ClosePolicy::AnyInput
                 : line.mode == RunMode::Windowed ? ClosePolicy::EscapeOrClick
                                                  : ClosePolicy::Never);
    const POINT cursor = StartCursorPosition();
    SetCursorPosition(cursor.x, cursor.y);
    Debug("cursor at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y));
    if (line.mode == RunMode::FullScreen) SDL_ShowCursor(SDL_DISABLE);

    const RECT rect{0, 0, width, height};
    saverWindow = CreateEmuWindow(nullptr, rect, ScreenSaverProc);
    if (!saverWindow) {
        Debug("the cursor rests in the bottom-right corner: not starting");
        return;
    }
    WatchVisibility();
    // A foreign window that is already on the screen will not announce itself again.
    if (foreign && QueryForeignWindow(windowId) == ForeignWindowState::Viewable) EraseBackgroundOnce();

    while (!Closing.closeRequested && !windowGone) {
        SDL_Event event;
        if (Unseen()) {
            // Nothing to show: wake for the saver's timers and the X server only, cheaply, and ask
            // SDL for its events (a quit from a signal among them) only now and then.
            const bool input = WaitForX11(window, static_cast<int>(WaitTime()));
            const Uint32 now = SDL_GetTicks();
            if (input || static_cast<int32_t>(now - nextPump) >= 0) {
                while (!Closing.closeRequested && SDL_PollEvent(&event)) HandleEvent(event);
                nextPump = now + HiddenPumpMs;
            }
        } else if (SDL_WaitEventTimeout(&event, static_cast<int>(WaitTime()))) {
            HandleEvent(event);
            while (!Closing.closeRequested && SDL_PollEvent(&event)) HandleEvent(event);
        }
        if (Closing.closeRequested) break;
        if (foreign) {
            const Uint32 now = SDL_GetTicks();
            if (X11WindowErrorSeen()) {
                windowGone = true;
                break;
            }
            if (static_cast<int32_t>(now - nextWindowCheck) >= 0) {
                const ForeignWindowState state = QueryForeignWindow(windowId);
                if (state == ForeignWindowState::Gone) {
                    windowGone = true;
                    break;
                }
                // SDL hears no expose events of a window it did not create: being on the screen is
                // the owner's request to paint.
                if (state == ForeignWindowState::Viewable) EraseBackgroundOnce();
                gate.SetMapped(state == ForeignWindowState::Viewable);
                nextWindowCheck = now + ForeignWindowCheckMs;
            }
        }
        DeliverTimers();
        UpdateVisibility();
        PresentIfDue(false);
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
    nextMonitorCheck = SDL_GetTicks();
}

// Seen, every timer fires when due; unseen, they are delivered in batches on the virtual clock.
void Session::DeliverTimers() {
    if (!erased) return;
    // The last batch is caught up with too once the window is seen again.
    if (Unseen() || batching)
        DeliverTimersCaughtUp(lastTimerWake);
    else
        DeliverDueTimers();
    batching = Unseen();
    lastTimerWake = GetTickCount();
}

void Session::UpdateVisibility() {
    if (ContinuedSignal) {
        ContinuedSignal = 0;
        gate.Resumed();
        Debug("continued: one fresh frame");
    }
    if (!watching) return;
    const X11WindowNews news = TakeX11WindowNews();
    if (news.mapChanged) gate.SetMapped(news.mapped);
    if (news.visibilityChanged) gate.SetFullyObscured(news.fullyObscured);
    const Uint32 now = SDL_GetTicks();
    if (static_cast<int32_t>(now - nextMonitorCheck) >= 0) {
        gate.SetMonitorBlanked(MonitorBlankedByDpms());
        nextMonitorCheck = now + MonitorCheckMs;
    }
}

void Session::End() {
    const bool started = SaverShell.AnimationTimer != 0;
    DestroyWindow(saverWindow); // WM_DESTROY: the saver stops its timer and tears everything down
    saverWindow = nullptr;
    const emu::GdiCounters counters = emu::GetGdiCounters();
    Debug(std::string(windowGone ? "window gone" : "closing") + "; teardown " +
          (started ? "ran" : "not needed") + ": " + std::to_string(counters.liveDCs) +
          " device contexts and " + std::to_string(counters.livePalettes) + " palettes left");
    if (!windowGone) {
        redraw = true;
        PresentIfDue(true); // the blackened window the teardown leaves behind
    }
    if (line.stats) PrintStats();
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

} // namespace

int RunSaverSession(const CommandLine& line) {
    auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "vorla: no display to show the saver on (DISPLAY is not set); use vorla-render for "
                     "headless use\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(
            stderr, "vorla: cannot start SDL video (%s); is DISPLAY set? For headless use try vorla-render\n",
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
    // From here a broken X connection (SDL's, or the one that watches a foreign window) ends the
    // process with exit status 2, whatever the mode.
    if (driverName == "x11") EndProcessOnLostXConnection();
    UseRealClock();
    if (line.stats) std::signal(SIGUSR1, RequestStats);
    std::signal(SIGCONT, NoteContinued);
    int code = 0;
    try {
        Session session(line);
        session.Run();
    } catch (const SessionFailure& failure) {
        std::fprintf(stderr, "vorla: %s; try --help, or vorla-render for headless use\n", failure.what());
        code = 2;
    }
    SDL_Quit();
    CloseX11();
    return code;
}

} // namespace vorla::host
