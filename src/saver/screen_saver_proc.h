// The saver window procedure's own operations and its start-up record.
#pragma once

#include "platform/win32.h"

#include <cstdint>

struct SaverStartUpState {
    // The start-up sequence has run (once per saver window, whatever its outcome). A timer that
    // could not be created is asked for again at the next WM_ERASEBKGND, without a second start-up.
    uint32_t startedUp = 0;
};
extern SaverStartUpState SaverStartUp;

bool CursorInHotCorner();
void StartSaver(HWND window);

// Returns the saver shell and the start-up record to their process-start state (tests).
void ResetSaverShell();
