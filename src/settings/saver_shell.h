// The saver shell's values for the life of the process: the saver window, its own device context,
// the animation timer (0 until the saver has started) and whether the start-up has run. The window
// procedure sets them; the pattern generator draws on SaverDC and releases it at the teardown.
#pragma once

#include "platform/win32.h"

#include <cstdint>

struct SaverShellState {
    HWND SaverWindow = nullptr;
    HDC SaverDC = nullptr;
    uint32_t AnimationTimer = 0;
    // The start-up sequence has run (once per saver window, whatever its outcome). A timer that
    // could not be created is asked for again at the next WM_ERASEBKGND, without a second start-up.
    uint32_t StartedUp = 0;
};

extern SaverShellState SaverShell;

// Returns the saver shell to its process-start state (tests).
void ResetSaverShell();
