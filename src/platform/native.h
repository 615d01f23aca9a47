// Whether this build calls the real Win32 API (vorla.scr) or our own emulation of it (every other
// build, and vorla-render.exe: the renderer for Windows runs on the emulated platform too, so that
// it computes exactly what vorla-render does elsewhere).
#pragma once

#if defined(_WIN32) && !defined(VORLA_EMULATED_PLATFORM)
#define VORLA_NATIVE_WIN32 1
#else
#define VORLA_NATIVE_WIN32 0
#endif
