// USER side of the emulated Win32 subset: windows with client rectangles, the desktop window, the
// cursor and its capture, window timers on the tick source, and message delivery.
#pragma once

#include "platform/emu/win32_types.h"

#include <functional>

namespace vorla::emu {

// ---- Win32 calls ----
HWND GetDesktopWindow();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
BOOL GetCursorPos(LPPOINT point);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
BOOL IsWindow(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DestroyWindow(HWND window);
int GetSystemMetrics(int index);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// ---- windows, cursor and timers for hosts and tests (not Win32) ----
// Creates a top-level window (the desktop as parent) or a child of parent, covering rect (in the
// parent's client coordinates) and handled by proc. WM_CREATE is sent to proc during the call; when
// proc answers -1 the window is destroyed (WM_DESTROY) and NULL is returned.
HWND CreateEmuWindow(HWND parent, const RECT& rect, WNDPROC proc, LPARAM createParam = 0);

void SetCursorPosition(int x, int y);

// Delivers WM_TIMER for every timer that is due at the current tick count; timers never fire more
// often than every 10 ms, and a timer that fell behind fires once, not once per missed period.
// Returns how many WM_TIMER messages were delivered.
int DeliverDueTimers();
// The earliest tick count at which a timer is due, or false when no timer runs (hosts sleep until then).
bool NextTimerDue(DWORD* tick);
int ActiveTimerCount();

// Puts windows, capture, cursor and timers back to their process-start state.
void ResetUser();

} // namespace vorla::emu
