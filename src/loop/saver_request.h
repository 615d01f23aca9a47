// What a run asks of a live host: where the saver shows and how (vorla's command line says it; the
// program's entry hands it to the host it picked).
#pragma once

#include <cstdint>
#include <string>

namespace vorla::loop {

enum class SaverPlace {
    FullScreen, // the whole display, cursor hidden, any input ends the saver
    InWindow,   // an existing X11 window (a preview, xscreensaver's, the root window)
    Windowed,   // an ordinary resizable window
    Wallpaper,  // the desktop's background, never ended by input
};

struct SaverRequest {
    SaverPlace place = SaverPlace::FullScreen;
    uint64_t windowId = 0;   // InWindow: the X11 window; 0 with root = the root window
    bool root = false;       // --root without XSCREENSAVER_WINDOW
    bool noGl = false;       // --no-gl: the CPU presenter
    bool forceGl = false;    // --gl: OpenGL even when it renders in software
    bool colourMap = false;  // --colour-map: the X server looks the colours up in the window's colour map
    bool stats = false;      // --stats: print the presenter's counters at exit and on SIGUSR1
    bool fps = false;        // -fps, --fps: frames per second and CPU share drawn in a corner
    int monitor = -1;        // --monitor N: full screen on monitor N (from 0) only; -1: every monitor
    std::string monitorName; // --monitor NAME: the Wayland output of that name only
    // Under xscreensaver (XSCREENSAVER_WINDOW set): the settings its panel did not pass take the
    // table's defaults, not control.ini's, so that what the panel shows is what runs.
    bool panelDefaults = false;
};

} // namespace vorla::loop
