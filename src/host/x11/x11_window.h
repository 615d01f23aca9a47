// The saver's own X11 connection and what it does with it: the direct questions about windows it did
// not create (a preview window, xscreensaver's window, the root window), which SDL cannot ask
// without failing in ways that end the process; the monitors; the cover window of full screen; and
// whether the saver's window can be seen. No SDL here: the SDL host hands over its own connection
// and window ids where they are needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace vorla::host::x11 {

struct ForeignWindowInfo {
    bool exists = false;
    bool viewable = false;
    int width = 0;
    int height = 0;
    std::string error; // why the window cannot be used
};

// Whether a window inspected earlier exists and is on the screen.
enum class ForeignWindowState { Gone, Hidden, Viewable };

// A monitor's area on its X screen, in pixels.
struct MonitorArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const MonitorArea&) const = default;
};

// Why XOpenDisplay has just failed, as errno tells it (Xlib says nothing itself): a connection
// refused for want of descriptors, a server that is not there; or "the X server refused it".
std::string FailedOpenReason();
// Opens DISPLAY and closes it again: empty when it opens, else FailedOpenReason.
std::string WhyDisplayDoesNotOpen();

// The smallest area that covers every monitor.
MonitorArea CoverOf(const std::vector<MonitorArea>& monitors);

// What the X server said about the watched window since the last call (without waiting).
struct X11WindowNews {
    bool destroyed = false;  // by another client
    bool closeAsked = false; // the window manager's close button (a managed window)
    bool mapChanged = false;
    bool mapped = false;
    bool visibilityChanged = false;
    bool fullyObscured = false;
};
// The saver's own connection to DISPLAY, opened when first needed, and what the saver keeps of it:
// the watched window, the own window's colour map, the window manager's close request. One per
// session, owned by the host.
class X11Connection {
  public:
    X11Connection() = default;
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Opens its own display connection (kept for later checks) and describes window id; id 0 means the
    // root window of the default screen (its id is returned through *id).
    ForeignWindowInfo InspectForeignWindow(uint64_t* id);

    // Whether the window inspected earlier still exists and is on the screen (one round trip); its size
    // goes to *width and *height when they are given and the window exists.
    ForeignWindowState QueryForeignWindow(uint64_t id, int* width = nullptr, int* height = nullptr);

    // This module's own connection to DISPLAY (opened when needed); null, and *why set, when it cannot
    // be opened.
    Display* OwnX11Display(std::string* why);

    // The X screen that DISPLAY names (":0.1" is screen 1), or -1 without an X display.
    int DisplayScreenNumber();
    // The active RandR 1.5 monitors of that screen in RandR's order (the primary one first where the
    // server says so); the whole screen as one monitor where RandR lists none. Empty (and *why set) when
    // the display cannot be asked.
    std::vector<MonitorArea> ScreenMonitors(std::string* why);
    // A window of the saver's own covering area of DISPLAY's screen: borderless and above every other
    // window (override-redirect, as screen savers' windows are), mapped and raised; 0 when it cannot be
    // made. Full screen's window on X11.
    // visualId, when not 0, is the visual the window is made with (--colour-map's DirectColor visual).
    uint64_t CreateCoverWindow(const MonitorArea& area, unsigned long visualId = 0);
    // An ordinary window of the saver's own, width x height in the middle of the screen, that the window
    // manager frames and whose close button TakeX11WindowNews reports; for -w with a visual of its own.
    uint64_t CreateManagedWindow(int width, int height, unsigned long visualId);
    // The colour map made with the saver's own window of a DirectColor visual, all of whose cells the
    // saver may write (the X server's lookup); 0 when the window has no such map. The only colour map the
    // saver makes: it lives as long as the window.
    unsigned long OwnWindowColourMap() const;
    // Destroys a window of CreateCoverWindow or CreateManagedWindow, and its colour map.
    void DestroyOwnWindow(uint64_t window);
    // Makes the X connection sdlDisplay (SDL's own) hear the window's input; with grab also takes the
    // keyboard and pointer, so that they reach a full-screen window under a window manager as well.
    static void TakeOwnWindowInput(Display* sdlDisplay, uint64_t window, bool grab);

    // Closes the connection (the destructor does too); a later call opens it again.
    void CloseX11();

    // ---- Whether the saver's window can be seen, as the X server tells this module's own connection.

    // Asks the X server to tell this connection when window id is mapped or unmapped and when it becomes
    // fully covered or visible again; opens the connection when needed. False when that fails.
    bool WatchX11Window(uint64_t id);
    X11WindowNews TakeX11WindowNews();
    // Sleeps up to timeoutMs until the X server has something for the connection sdlDisplay (SDL's) or
    // for this module's own, or wakeFd (the session's signals; -1: none) is readable; true when SDL's
    // connection has something (so SDL's events are worth pumping). A cheaper wait than SDL's own while
    // nothing is shown: one poll, no event pumping.
    bool WaitForX11(Display* sdlDisplay, int timeoutMs, int wakeFd);
    // Whether the monitor is blanked by its power saving (DPMS standby, suspend or off): one round trip;
    // false when the X server has no DPMS or none is watched yet.
    bool MonitorBlankedByDpms();

  private:
    bool OpenDisplay();
    bool QueryAttributes(Window window, XWindowAttributes* attributes);
    Window MakeOwnWindow(const MonitorArea& area, unsigned long visualId, bool overrideRedirect);

    struct State {
        Display* display = nullptr;
        Window watched = 0;
        int dpms = -1;                     // unknown, 0 no, 1 yes
        Colormap ownColourMap = 0;         // the own window's map, when it has a visual of its own
        bool ownColourMapWritable = false; // all of its cells are the saver's (DirectColor)
        Atom deleteWindow = 0;             // WM_DELETE_WINDOW, once a managed window asks for it
        std::string openError;             // why the connection could not be opened
    } x11;
};

} // namespace vorla::host::x11
