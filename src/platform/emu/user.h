// USER side of the emulated Win32 subset: windows with client rectangles, the desktop window, the
// cursor and its capture, window timers on the tick source, and message delivery.
#pragma once

#include "platform/emu/win32_types.h"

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
HWND GetCapture();
HWND GetParent(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// ---- windows, cursor and timers for hosts and tests (not Win32) ----
// Creates a top-level window (the desktop as parent) or a child of parent, covering rect (in the
// parent's client coordinates) and handled by proc. WM_CREATE is sent to proc during the call; when
// proc answers -1 the window is destroyed (WM_DESTROY) and NULL is returned.
HWND CreateEmuWindow(HWND parent, const RECT& rect, WNDPROC proc, LPARAM createParam = 0);

// The desktop covers the screen: the GDI emulation (or a host, or a test) tells its size here when it
// creates the screen. A width or height <= 0 returns to the default 640 x 480. ResetUser keeps the
// size, since it is the display's, not the windows'.
void SetDesktopSize(int width, int height);

// Where a window's client area lies on the screen, in screen pixels. NULL and the desktop give the
// whole screen; false for a handle that is not a window.
bool EmuWindowScreenRect(HWND window, RECT* rect);

// The cursor rests where the host (or a test) puts it; it is not clamped to the screen.
void SetCursorPosition(int x, int y);

struct CaptureCounters {
    long setCapture = 0;     // SetCapture calls since ResetUser
    long releaseCapture = 0; // ReleaseCapture calls since ResetUser
    HWND capture = nullptr;  // the window that holds the capture now
};
CaptureCounters GetCaptureCounters();

// Sends every message posted with PostMessageA before this call, in posting order, to windows that
// still exist (messages posted meanwhile wait for the next call). Returns how many were delivered.
int DispatchPostedMessages();
int PostedMessageCount();

// Delivers WM_TIMER for every timer that is due at the current tick count; timers never fire more
// often than every 10 ms, and a timer that fell behind fires once, not once per missed period.
// Returns how many WM_TIMER messages were delivered.
int DeliverDueTimers();
// The earliest tick count at which a timer is due, or false when no timer runs (hosts sleep until then).
bool NextTimerDue(DWORD* tick);
// The saver loop's delivery (not Win32). The earliest due tick strictly after from, counting forward
// from it (so any period below 2^32 orders right); false when no timer runs.
bool NextTimerDueAfter(DWORD from, DWORD* tick);
// Delivers WM_TIMER for every timer due exactly at tick, in creation order, the platform's tick count
// reading tick meanwhile as the caller set it; each then falls due again a period after tick. Returns
// how many were delivered.
int DeliverTimersDueAt(DWORD tick);
int ActiveTimerCount();
// For deterministic runs (not Win32): every SetTimer from now on gets a period of exactly ms, 1 ms to
// 2^32 - 1 ms, instead of the period asked for raised to the 10 ms minimum; 0 goes back to that.
// The reset of the user module turns it off.
void SetFixedTimerPeriod(DWORD ms);
// Makes the next SetTimer call fail (return 0), as the system may when it runs out of timers.
void FailNextSetTimer();

// DefScreenSaverProc hands every message to this hook when one is installed (a host decides there
// about ending the saver on input), else to DefWindowProcA. NULL removes the hook.
void SetScreenSaverDefaultHook(WNDPROC hook);
struct ScreenSaverDefaultCalls {
    long calls = 0;        // DefScreenSaverProc calls since ResetUser
    HWND window = nullptr; // the arguments of the last call
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
ScreenSaverDefaultCalls DefScreenSaverProcCalls();

// Puts windows, capture, cursor, posted messages, timers and the screen saver hook back to their
// process-start state.
void ResetUser();

} // namespace vorla::emu
