// The shell's open action of the emulated Win32 subset.
#pragma once

#include "platform/emu/win32_types.h"

namespace vorla::emu {

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

} // namespace vorla::emu
