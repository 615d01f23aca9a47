// The screen saver library's saver mode: the saver window (full screen over the whole virtual screen,
// or a child of the preview window), its message loop and DefScreenSaverProc.
#pragma once

#include "platform/windows_headers.h"

namespace vorla::host::win32 {

// Runs the saver until its window is gone. previewParent NULL: full screen. Returns the exit code.
int RunSaver(HWND previewParent);

} // namespace vorla::host::win32
