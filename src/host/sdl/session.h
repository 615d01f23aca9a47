// The SDL/X11 host's session, shared by its files: session.cpp (the skeleton's calls, input,
// resizing, what can be seen), session_window.cpp (the window and its presenter) and sdl_video.cpp
// (SDL's video, started for the session).
#pragma once

#include "host/sdl/frame_rate_overlay.h"
#include "host/sdl/sdl_presenters.h"
#include "host/sdl/show_gate.h"
#include "host/x11/x11_window.h"
#include "loop/host_session.h"
#include "loop/saver_loop.h"
#include "loop/saver_request.h"
#include "platform/win32.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorla::host::sdl {

// How often a foreign window's state and size are asked for (one round trip each).
constexpr Uint32 ForeignWindowCheckMs = 250;
// How long the OpenGL probe's child process may take to make its context (a driver may hang): a
// second of nothing on the screen is as long as a start may take before it looks broken (the start
// itself takes under 0.1 s); a yes in the second half of it is not trusted (host/x11/gl_probe.h).
constexpr int GlProbeTimeoutMs = 1000;

// How often the monitor's power state is asked for (one round trip).
constexpr Uint32 MonitorCheckMs = 500;
// With an X connection of our own, SDL's events are pumped when the X server has some for it, and
// at least this often: a pump reads the connection several times over, so one on every wake-up
// would cost more than the waiting. Without one (SDL's Wayland driver) SDL's own wait cannot watch
// the session's signals, and lasts at most this long.
constexpr Uint32 PumpMs = 100;

// A reason the saver cannot run, and what the user may try instead.
struct SessionFailure : std::runtime_error {
    explicit SessionFailure(const std::string& reason,
                            std::string tryInstead = "try --help, or vorla-render for headless use")
        : std::runtime_error(reason), advice(std::move(tryInstead)) {}
    std::string advice;
};

loop::SessionOptions SessionOptionsOf(const loop::SaverRequest& request);

// The SDL/X11 host of the session skeleton (loop/host_session.h).
struct Session final : loop::SessionHost {
    const loop::SaverRequest& request;
    x11::X11Connection& ownX11; // the saver's own X connection
    loop::HostSession session;
    loop::SaverLoop& loop;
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
    std::unique_ptr<present::Presenter> presenter;
    // A window of our own (X11: full screen's cover window, or -w's window of the colour-map visual)
    // that SDL took over; 0 when SDL made the window.
    uint64_t ownWindow = 0;
    unsigned long colourMapVisual = 0; // --colour-map: the visual of our own window (ColourMapVisual)
    int fullScreenWidth = 0;           // the area the full-screen window covers
    int fullScreenHeight = 0;
    bool coverBeforeVideo = false; // the cover window was mapped before SDL's video started
    bool sizeChanged = false; // the window said it changed size; checked once its events are read
    bool windowGone = false;
    bool refused = false; // the saver refused to start: nothing to show at the end
    Uint32 nextWindowCheck = 0;
    FrameRateMeter frameRate; // -fps
    ShowGate gate;
    bool watching = false;
    Display* sdlConnection = nullptr; // SDL's X connection, for the wait while watching
    Uint32 nextMonitorCheck = 0;
    Uint32 nextPump = 0;
    bool input = false;     // the wait saw the X server send SDL something
    bool haveEvent = false; // SDL's own wait took event
    SDL_Event event{};

    Session(const loop::SaverRequest& r, x11::X11Connection& connection)
        : request(r), ownX11(connection), session(SessionOptionsOf(r)), loop(session.Loop()) {
        loop.SetPresenter([this](const emu::ScreenChanges& changes) { ShowFrame(changes); });
    }
    ~Session() override;

    // ---- the skeleton's calls
    bool Open(loop::HostSession&) override;
    bool Wait(loop::HostSession&, int wakeFd, DWORD timeoutMs) override;
    bool Update(loop::HostSession&) override;
    bool Stepped(loop::HostSession&) override;
    void TornDown(loop::HostSession&) override;
    DWORD LongestWaitMs() const override { return ForeignWindowCheckMs; }
    loop::SessionStats Stats() const override;
    bool WindowGone() const override { return windowGone; }

    void OpenWindow();
    Uint32 GlWindowWanted();
    uint64_t OwnX11Window() const;
    void CheckX11Errors();
    void CheckDisplaySize(int w, int h) const;
    bool DriverIsX11() const;
    unsigned long ColourMapVisual(bool x11);
    void CreateOwnWindow(int x, int y, int w, int h, Uint32 flags);
    x11::MonitorArea FullScreenArea(bool x11);
    void MapCoverWindow(const x11::MonitorArea& area);
    // Before SDL's video starts (X11 meant): full screen's cover window, made and mapped at once.
    void CoverBeforeVideo();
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
    void CheckForeignWindow();
    void HandleEvent(const SDL_Event& event);
    void EraseBackgroundOnce();
    void ShowFrame(const emu::ScreenChanges& changes);
    void WatchVisibility();
    void UpdateVisibility();
    void TellVisibility();
    POINT StartCursorPosition() const;
};

// Settles what SDL's video is to start with, before anything of X11 or SDL is opened: the driver that
// suits the run (*x11Meant: SDL's X11 driver, on DISPLAY) and the process's X error handlers; false
// when the saver cannot show at all, with one line on stderr.
bool ChooseVideo(bool* x11Meant);
// Starts SDL's video with what ChooseVideo settled; false when the saver cannot show there, with one
// line on stderr.
bool StartVideo(const loop::SaverRequest& request, bool x11Meant);

} // namespace vorla::host::sdl
