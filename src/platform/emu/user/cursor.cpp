// The mouse cursor and its capture: the host (or a test) puts the cursor somewhere, the program reads
// it; capture calls are counted so that a test can see the capture taken and released.
#include "platform/emu/user.h"
#include "platform/emu/user/user_internal.h"

namespace vorla::emu {
namespace {

struct CursorState {
    POINT position{0, 0};
    CaptureCounters counters;
};
CursorState Cursor;

} // namespace

void detail::ResetCursor() {
    Cursor = CursorState{};
}

void detail::ForgetCaptureOf(HWND window) {
    if (Cursor.counters.capture == window) Cursor.counters.capture = nullptr;
}

void SetCursorPosition(int x, int y) {
    Cursor.position = POINT{x, y};
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = Cursor.position;
    return TRUE;
}

// Returns the window that held the capture before; a handle that is not a window takes nothing.
HWND SetCapture(HWND window) {
    ++Cursor.counters.setCapture;
    const HWND previous = Cursor.counters.capture;
    if (IsWindow(window)) Cursor.counters.capture = window;
    return previous;
}

BOOL ReleaseCapture() {
    ++Cursor.counters.releaseCapture;
    Cursor.counters.capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    return Cursor.counters.capture;
}

CaptureCounters GetCaptureCounters() {
    return Cursor.counters;
}

} // namespace vorla::emu
