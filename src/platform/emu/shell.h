// The shell's open action of the emulated Win32 subset: an internet shortcut (.URL file) is handed
// to the user's browser through xdg-open. $VORLA_URL_OPENER names another program to run instead
// (tests); either gets the address as its one argument, without a shell in between.
#pragma once

#include "platform/emu/win32_types.h"

namespace vorla::emu {

// Win32 results: a value above 32 when the program was started, else an error code (2 the file
// could not be read, 31 nothing is associated with it).
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

// ---- for tests (not Win32) ----
// Programs started by ShellExecuteA that have not ended yet (each is reaped when it ends).
int RunningOpeners();

} // namespace vorla::emu
