// Every module of the saver and of the emulated platform back to its process-start state, so that a
// test, a benchmark, a fuzz input or a host that starts the saver again (the browser page on a
// resize) starts as a freshly started saver process would. It knows every layer, so it lies above
// them all, with the hosts.
#pragma once

#include "loop/saver_modules.h"
#include "platform/win32.h"

inline void ResetEveryModule() {
    // The dialogs hang on windows, the windows on the display, the display on the clock and memory.
    vorla::emu::ResetDialogModel();
    vorla::emu::ResetUser();
    vorla::emu::ResetGdi();
    vorla::emu::ResetKernel();
    ResetSaverModules();
}
