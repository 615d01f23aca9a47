// Shared by the USER emulation's files only: each area's return to its process-start state, which
// ResetUser runs in turn, and what a window's destruction takes with it.
#pragma once

#include "platform/emu/win32_types.h"

namespace vorla::emu::detail {

void ResetWindows();
void ResetCursor();
void ResetPostedMessages();
void ResetTimers();
void ResetScreenSaverLibrary();

// A destroyed window holds no capture, runs no timers and receives no posted messages.
void ForgetCaptureOf(HWND window);
void ForgetTimersOf(HWND window);
void ForgetPostedMessagesFor(HWND window);

// The desktop window's handle, fixed for the life of the process.
HWND DesktopHandle();

} // namespace vorla::emu::detail
