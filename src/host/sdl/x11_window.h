// The few direct X11 questions the saver asks about windows it did not create (a preview window,
// xscreensaver's window, the root window): SDL cannot tell whether such a window exists without
// failing in ways that end the process.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace vorla::host {

struct ForeignWindowInfo {
    bool exists = false;
    bool viewable = false;
    int width = 0;
    int height = 0;
    std::string error; // why the window cannot be used
};

// Opens its own display connection (kept for later checks) and describes window id; id 0 means the
// root window of the default screen (its id is returned through *id).
ForeignWindowInfo InspectForeignWindow(uint64_t* id);

// Whether the window inspected earlier still exists and is on the screen (one round trip).
enum class ForeignWindowState { Gone, Hidden, Viewable };
ForeignWindowState QueryForeignWindow(uint64_t id);

// Installs an X error handler that records errors instead of ending the process, so that a
// window destroyed by its owner makes the saver end cleanly. Call after SDL's video init.
void InstallX11ErrorRecorder();
// True once an X error about a window or drawable arrived since InstallX11ErrorRecorder.
bool X11WindowErrorSeen();

void CloseX11();

// ---- Whether the saver's window can be seen, as the X server tells this module's own connection.

// The X11 id of an SDL window, or 0 when it is not an X11 window (Wayland).
uint64_t X11WindowOf(SDL_Window* window);
// Asks the X server to tell this connection when window id is mapped or unmapped and when it becomes
// fully covered or visible again; opens the connection when needed. False when that fails.
bool WatchX11Window(uint64_t id);
// What the X server said about the watched window since the last call (without waiting).
struct X11WindowNews {
    bool mapChanged = false;
    bool mapped = false;
    bool visibilityChanged = false;
    bool fullyObscured = false;
};
X11WindowNews TakeX11WindowNews();
// Sleeps up to timeoutMs until the X server has something for SDL's connection of window or for
// this module's own; true when SDL's connection has, or a signal came (so SDL's events are worth
// pumping). A cheaper wait than SDL's own while nothing is shown: one poll, no event pumping.
bool WaitForX11(SDL_Window* window, int timeoutMs);
// Whether the monitor is blanked by its power saving (DPMS standby, suspend or off): one round trip;
// false when the X server has no DPMS or none is watched yet.
bool MonitorBlankedByDpms();

} // namespace vorla::host
