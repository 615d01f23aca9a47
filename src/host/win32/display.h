// Which display the core draws on: the real GDI (a real 256-colour display, or NativePalette=1) or
// the emulated palette display, which the presenter shows in the saver window.
#pragma once

#include "platform/windows_headers.h"

namespace vorla::host::win32 {

// True when the emulated display should be used: the real screen has no RC_PALETTE and the
// setting NativePalette in the saver's section of control.ini is 0 (the default).
bool WantEmulatedDisplay();

// Binds the core's GDI calls to the real GDI.
void BindRealDisplay();

// Creates the emulated display of width x height (at least the real screen's size), binds the
// core's GDI calls to it and resolves windows relative to the client area of originWindow (NULL:
// the desktop), whose client area lies at (0, 0) of the emulated screen.
void BindEmulatedDisplay(int width, int height);
void SetEmulatedOrigin(HWND originWindow);

bool UsingEmulatedDisplay();

} // namespace vorla::host::win32
