// The saver shell's values for the life of the process: the saver window, its own device context and
// the animation timer (0 until the saver has started).
#pragma once

#include "platform/win32.h"

#include <cstdint>

struct SaverShellState {
    HWND SaverWindow = nullptr;
    HDC SaverDC = nullptr;
    uint32_t AnimationTimer = 0;
};

extern SaverShellState SaverShell;
