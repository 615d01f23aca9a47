// The screen saver library's configure mode: RegisterDialogClasses, then the setup dialog 2003 run
// with ScreenSaverConfigureDialog; the dialog's result is the exit code.
#pragma once

#include "platform/windows_headers.h"

namespace vorla::host::win32 {

int RunConfigure(HWND parent);

} // namespace vorla::host::win32
