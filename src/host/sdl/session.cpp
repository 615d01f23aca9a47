#include "host/sdl/run_session.h"

#include "host/sdl/sdl_x11.h"
#include "host/sdl/session.h"
#include "loop/debug_log.h"
#include "loop/session_signals.h"

#include <algorithm>
#include <cstdio>

namespace vorla::host::sdl {
using loop::Debug;

loop::SessionOptions SessionOptionsOf(const loop::SaverRequest& request) {
    loop::SessionOptions options;
    options.policy = request.place == loop::SaverPlace::FullScreen ? loop::ClosePolicy::AnyInput
                     : request.place == loop::SaverPlace::Windowed ? loop::ClosePolicy::EscapeOrClick
                                                                   : loop::ClosePolicy::Never;
    options.stats = request.stats;
    if (request.panelDefaults) options.settingsNote = " (xscreensaver's panel and its defaults)";
    return options;
}

Session::~Session() {
    presenter.reset();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    ownX11.DestroyOwnWindow(ownWindow);
}

// The emulated display at the window's size with the saver window over it; false when the saver
// refused to start (the cursor in the hot corner).
bool Session::OpenSaver(POINT cursor) {
    return session.OpenSaver(width, height, cursor);
}

bool Session::WindowVisible() const {
    if (foreign) return ownX11.QueryForeignWindow(windowId) == x11::ForeignWindowState::Viewable;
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
        if (ownX11.QueryForeignWindow(windowId) != x11::ForeignWindowState::Gone) throw;
        windowGone = true; // its owner destroyed it meanwhile: the saver ends as when it goes
    }
    if (windowGone) return;
    RestartAtNewSize();
}

void Session::RestartAtNewSize() {
    Debug("resized to " + std::to_string(width) + "x" + std::to_string(height) + ": starting afresh");
    session.CloseSaver();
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
    session.StartSaver(presenter ? presenter->Name() : "none");
}

void Session::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        session.Closing().RequestClose();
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
            session.Closing().RequestClose();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.repeat) break;
        session.SendInput(WM_KEYDOWN, event.key.keysym.sym == SDLK_ESCAPE ? 0x1B : event.key.keysym.sym, 0);
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const UINT message = event.button.button == SDL_BUTTON_RIGHT    ? WM_RBUTTONDOWN
                             : event.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                                        : WM_LBUTTONDOWN;
        session.SendInput(message, 0, MAKELPARAM(event.button.x, event.button.y));
        break;
    }
    case SDL_MOUSEMOTION:
        SetCursorPosition(event.motion.x, event.motion.y);
        session.SendInput(WM_MOUSEMOVE, 0, MAKELPARAM(event.motion.x, event.motion.y));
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
    if (request.fps && frameRate.Update(presenter->Stats().frames, now)) {
        presenter->SetOverlay(frameRate.Text());
        loop.RequestRedraw();
    }
}

bool Session::Open(loop::HostSession&) {
    OpenWindow();
    const POINT cursor = StartCursorPosition();
    Debug("cursor at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y));
    // Movements count from where the pointer rests at the start: a cover window of our own, which
    // the pointer did not enter, hears of no motion before the user moves (SDL's own window gets one
    // as the pointer enters it, and that one is the origin).
    if (request.place == loop::SaverPlace::FullScreen && ownWindow) session.Closing().SetOrigin(cursor);
    if (request.place == loop::SaverPlace::FullScreen) SDL_ShowCursor(SDL_DISABLE);

    if (windowGone) return false;
    if (!OpenSaver(cursor)) {
        // The hot corner refuses the start of full screen and of -w; a window of another program (a
        // preview) is no request by the user to start, and waits for a size to start in.
        if (!foreign) {
            Debug("the cursor rests in the bottom-right corner: not starting");
            refused = true;
            return false;
        }
        Debug("the window is too small to start in: waiting for it to grow");
    }
    WatchVisibility();
    // A foreign window that is already on the screen will not announce itself again.
    if ((foreign && ownX11.QueryForeignWindow(windowId) == x11::ForeignWindowState::Viewable) || ownWindow)
        EraseBackgroundOnce();
    return true;
}

// Until the loop's next step, the next monitor check or the next look at a foreign window: on the X
// connections and the session's signals, cheaply, or else in SDL's own wait.
bool Session::Wait(loop::HostSession&, int wakeFd, DWORD timeoutMs) {
    if (watching) {
        const int32_t untilCheck = static_cast<int32_t>(nextMonitorCheck - SDL_GetTicks());
        const DWORD wait = std::min<DWORD>(timeoutMs, untilCheck <= 0 ? 0u : static_cast<DWORD>(untilCheck));
        input = ownX11.WaitForX11(sdlConnection, static_cast<int>(wait), wakeFd);
    } else {
        haveEvent = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<DWORD>(timeoutMs, PumpMs))) != 0;
    }
    return true;
}

// SDL's events (when the X server sent some, and now and then), the window's size, a foreign
// window's state and what can be seen.
bool Session::Update(loop::HostSession&) {
    if (watching) {
        const Uint32 now = SDL_GetTicks();
        if (input || static_cast<int32_t>(now - nextPump) >= 0) {
            SDL_Event next;
            while (!session.Ending() && SDL_PollEvent(&next)) HandleEvent(next);
            nextPump = now + PumpMs;
        }
    } else if (haveEvent) {
        haveEvent = false;
        HandleEvent(event);
        SDL_Event next;
        while (!session.Ending() && SDL_PollEvent(&next)) HandleEvent(next);
    }
    if (session.Ending()) return true;
    if (foreign)
        CheckForeignWindow();
    else
        CheckOwnWindowSize();
    if (windowGone) return false;
    UpdateVisibility();
    if (windowGone) return false;
    TellVisibility();
    return true;
}

bool Session::Stepped(loop::HostSession&) {
    CheckX11Errors();
    return !windowGone;
}

// The blackened window the teardown leaves behind.
void Session::TornDown(loop::HostSession&) {
    if (refused) return;
    TellVisibility();
    loop.PresentNow();
}

void Session::CheckForeignWindow() {
    const Uint32 now = SDL_GetTicks();
    if (static_cast<int32_t>(now - nextWindowCheck) < 0) return;
    int foreignWidth = width, foreignHeight = height;
    const x11::ForeignWindowState state = ownX11.QueryForeignWindow(windowId, &foreignWidth, &foreignHeight);
    if (state == x11::ForeignWindowState::Gone) {
        windowGone = true;
        return;
    }
    CheckForeignWindowSize(foreignWidth, foreignHeight);
    if (windowGone) return;
    // SDL hears no expose events of a window it did not create: being on the screen is the owner's
    // request to paint.
    if (state == x11::ForeignWindowState::Viewable) EraseBackgroundOnce();
    gate.SetMapped(state == x11::ForeignWindowState::Viewable);
    nextWindowCheck = now + ForeignWindowCheckMs;
}

// ---- Whether anybody can see the window: X11 map and visibility changes, the monitor's power
// state, and a stop of the whole process.

void Session::WatchVisibility() {
    const uint64_t id = foreign ? windowId : X11WindowOf(window);
    watching = id != 0 && ownX11.WatchX11Window(id);
    sdlConnection = X11OfSdlWindow(window).display; // SDL's one connection, whatever window it has

    nextMonitorCheck = SDL_GetTicks();
}

void Session::UpdateVisibility() {
    if (loop::TakeContinued()) {
        gate.Resumed();
        Debug("continued: one fresh frame");
    }
    if (!watching) return;
    const x11::X11WindowNews news = ownX11.TakeX11WindowNews();
    if (news.closeAsked) session.Closing().RequestClose();
    if (news.destroyed) {
        Debug("the window was destroyed by another client");
        windowGone = true;
        return;
    }
    if (news.mapChanged) gate.SetMapped(news.mapped);
    if (news.visibilityChanged) gate.SetFullyObscured(news.fullyObscured);
    const Uint32 now = SDL_GetTicks();
    if (static_cast<int32_t>(now - nextMonitorCheck) >= 0) {
        gate.SetMonitorBlanked(ownX11.MonitorBlankedByDpms());
        nextMonitorCheck = now + MonitorCheckMs;
    }
}

// The loop presents only what can be seen, and one fresh frame when it can be seen again.
void Session::TellVisibility() {
    loop.SetVisible(gate.Visible());
    if (gate.TakeFreshFrameNeeded()) loop.RequestFreshFrame();
}

loop::SessionStats Session::Stats() const {
    loop::SessionStats stats;
    stats.width = width;
    stats.height = height;
    if (!presenter || refused) return stats; // a refused start says nothing
    const present::PresenterStats& s = presenter->Stats();
    stats.presenter = presenter->Name();
    stats.frames = s.frames;
    stats.paletteUploads = s.paletteUploads;
    stats.rowsUploaded = s.rowsUploaded;
    stats.bytesUploaded = s.bytesUploaded;
    stats.recolouredFrames = s.recolouredFrames;
    stats.recolourSeconds = s.recolourSeconds;
    stats.copies = loop::SessionStats::Copies{s.copiedFrames, s.copySeconds};
    return stats;
}

int RunSaverSession(const loop::SaverRequest& request) {
    bool x11Meant = false;
    if (!ChooseVideo(&x11Meant)) return 2;
    int code = 0;
    x11::X11Connection ownX11;
    try {
        Session host(request, ownX11);
        // Full screen's cover window covers the screen before SDL's video starts (which takes longer
        // than everything before it).
        if (x11Meant) host.CoverBeforeVideo();
        if (StartVideo(request, x11Meant))
            host.session.Run(host);
        else
            code = 2;
    } catch (const SessionFailure& failure) {
        std::fprintf(stderr, "vorla: %s; %s\n", failure.what(), failure.advice.c_str());
        code = 2;
    }
    SDL_Quit();
    ownX11.CloseX11();
    return code;
}

} // namespace vorla::host::sdl
