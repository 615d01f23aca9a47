// The saver window on the emulated display, opened and closed as the screen saver library does it:
// opening creates the display at the window's size and the saver window over it (the hot-corner test
// runs at its creation); closing destroys it (the saver tears down) and returns the saver's modules to
// their process-start state, so that the next opening starts the saver exactly as the first did.
// A resized window is served by closing and opening again at the new size.
#pragma once

#include "platform/win32.h"

namespace vorla::loop {
class SaverLoop;
}

namespace vorla::loop {

// Creates the emulated palette display at width x height, puts the emulated cursor at cursor and
// creates the saver window covering the display. Null when the saver refused to start (the cursor
// rests in the hot corner). The start-up itself runs at the window's first WM_ERASEBKGND.
HWND OpenSaverWindow(int width, int height, POINT cursor, emu::DisplayMode mode = emu::DisplayMode::Palette8);

// The saver's start-up, as the library makes it when the window is first shown: its first
// WM_ERASEBKGND, and from then on the loop delivers its timers. Nothing without a window.
void StartSaver(HWND window, loop::SaverLoop& loop);

// Destroys the saver window (its WM_DESTROY stops the timer and tears the saver down when it had
// started) and returns the saver shell, the pattern generator, the palette animator, the settings
// store and the random generator to their process-start state. The display, the clock, the settings
// given on the command line and the library's default procedure stay.
void CloseSaverWindow(HWND window);

} // namespace vorla::loop
