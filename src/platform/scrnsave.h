// The screen saver library's interface: what the library calls in the saver (ScreenSaverProc,
// ScreenSaverConfigureDialog, RegisterDialogClasses) and what it offers (DefScreenSaverProc,
// hMainInstance). The library itself is our own: host/win32 on Windows, platform/emu plus a host
// elsewhere.
#pragma once

// Supplied by the saver (saver/, config/).
LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HANDLE instance);

// Supplied by the library.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern HINSTANCE hMainInstance;
