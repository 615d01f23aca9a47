// The screen saver library's default procedure on SDL: what ends the saver. A full-screen saver ends
// on a key, a mouse button or a mouse movement of more than a few pixels; an ordinary window on
// Escape or a click; a foreign window (a preview, xscreensaver) never on input, since its input is the
// owner's business.
#pragma once

#include "platform/win32.h"

namespace vorla::host {

enum class ClosePolicy { AnyInput, EscapeOrClick, Never };

struct ClosingState {
    ClosePolicy policy = ClosePolicy::Never;
    bool haveOrigin = false; // the first cursor position the saver saw
    POINT origin{};
    bool closeRequested = false;
};
extern ClosingState Closing;

void ResetClosing(ClosePolicy policy);

// Movements up to this many pixels from the first cursor position do not end the saver.
constexpr int MouseMoveTolerance = 4;

// Installed as the emulated DefScreenSaverProc's hook: every message the saver does not consume.
LRESULT WINAPI LibraryDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace vorla::host
