// The few direct X11 questions the saver asks about windows it did not create (a preview window,
// xscreensaver's window, the root window): SDL cannot tell whether such a window exists without
// failing in ways that end the process.
#pragma once

#include <cstdint>
#include <string>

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

// Whether the window inspected earlier still exists and is on the screen (one round trip); its size
// goes to *width and *height when they are given and the window exists.
enum class ForeignWindowState { Gone, Hidden, Viewable };
ForeignWindowState QueryForeignWindow(uint64_t id, int* width = nullptr, int* height = nullptr);

// Installs an X error handler that records errors instead of ending the process, so that a
// window destroyed by its owner makes the saver end cleanly. Call after SDL's video init.
void InstallX11ErrorRecorder();
// True once an X error about a window or drawable arrived since InstallX11ErrorRecorder.
bool X11WindowErrorSeen();

void CloseX11();

} // namespace vorla::host
