// The saver window procedure's own operations (ScreenSaverProc itself is declared with the screen
// saver library's interface); their state is the saver shell's (settings/saver_shell.h).
#pragma once

#include "platform/win32.h"

bool CursorInHotCorner();
void StartSaver(HWND window);
