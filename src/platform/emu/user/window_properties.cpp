// What a window shows of itself: its rectangles and place, its text, and its enabled and visible
// flags.
#include "base/wrap_math.h"
#include "platform/emu/user.h"
#include "platform/emu/user/user_internal.h"
#include "platform/emu/user/window_model.h"

#include <algorithm>
#include <cstring>

namespace vorla::emu {

BOOL GetClientRect(HWND window, LPRECT rect) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, WrapSub(w->rect.right, w->rect.left), WrapSub(w->rect.bottom, w->rect.top)};
    return TRUE;
}

// Windows have no frame, so the window rectangle is the client area's place on the screen.
BOOL GetWindowRect(HWND window, LPRECT rect) {
    if (!rect || !WindowFromHandle(window)) return FALSE;
    return EmuWindowScreenRect(window, rect) ? TRUE : FALSE;
}

// x and y are in the parent's client coordinates (screen coordinates for top-level windows), and
// nothing is clamped to the screen. The z-order is not modelled, so insertAfter has no effect.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w || window == detail::DesktopHandle()) return FALSE;
    RECT r = w->rect;
    const LONG width = WrapSub(r.right, r.left);
    const LONG height = WrapSub(r.bottom, r.top);
    if (!(flags & SWP_NOMOVE)) {
        r.left = x;
        r.top = y;
    }
    // As on Windows, a negative size becomes an empty one.
    const LONG newWidth = (flags & SWP_NOSIZE) ? width : std::max(cx, 0);
    const LONG newHeight = (flags & SWP_NOSIZE) ? height : std::max(cy, 0);
    r.right = WrapAdd(r.left, newWidth);
    r.bottom = WrapAdd(r.top, newHeight);
    w->rect = r;
    return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!IsWindow(window)) return FALSE;
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (!IsWindow(window)) return 0;
    return static_cast<int>(
        SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// Returns whether the window was disabled before; WM_ENABLE is sent when the state changes.
BOOL EnableWindow(HWND window, BOOL enable) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w) return FALSE;
    const bool wasDisabled = !w->enabled;
    const bool enabled = enable != FALSE;
    if (w->enabled != enabled) {
        w->enabled = enabled;
        if (enabled)
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w->style |= static_cast<DWORD>(WS_DISABLED);
        SendMessageA(window, WM_ENABLE, enabled ? TRUE : FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    EmuWindow* w = WindowFromHandle(window);
    return w && w->enabled ? TRUE : FALSE;
}

// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w) return FALSE;
    const bool wasVisible = w->visible;
    w->visible = command != SW_HIDE;
    if (w->visible)
        w->style |= static_cast<DWORD>(WS_VISIBLE);
    else
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    return wasVisible ? TRUE : FALSE;
}

// Visible when the window and all its parents are.
BOOL IsWindowVisible(HWND window) {
    EmuWindow* w = WindowFromHandle(window);
    if (!w) return FALSE;
    for (; w; w = WindowFromHandle(w->parent)) {
        if (!w->visible) return FALSE;
    }
    return TRUE;
}

} // namespace vorla::emu
