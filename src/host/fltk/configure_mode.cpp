// The saver's configuration mode on Linux: the screen saver library's part (RegisterDialogClasses,
// then the setup dialog modally) with the dialogs shown through FLTK.
#include "host/fltk/fltk_dialogs.h"

#include "platform/win32.h"
#include "resources/resource_ids.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The status of a setup dialog that ended before the user closed it: nothing was saved.
constexpr int DialogFailedExitCode = 2;

bool dialogClosed = false;

// The exit status is the dialog's result, and 1 says "saved". A library that gives up inside the
// dialog calls exit() itself (FLTK exits with 1 when it finds no fonts); that status must not pass
// for OK.
void RefuseExitBeforeTheDialogClosed() {
    if (dialogClosed) return;
    std::fprintf(stderr, "vorla: the setup dialog ended before it was closed; nothing was saved\n");
    std::fflush(stderr);
    _exit(DialogFailedExitCode);
}

} // namespace

int RunConfigureMode() {
    std::atexit(RefuseExitBeforeTheDialogClosed);
    if (!InstallFltkDialogs()) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "vorla: cannot open the X display \"%s\" for the setup dialog%s\n",
                     display ? display : "", display && *display ? "" : " (DISPLAY is not set)");
        dialogClosed = true;
        return -1;
    }
    RegisterDialogClasses(hMainInstance);
    const INT_PTR result =
        DialogBoxParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr, ScreenSaverConfigureDialog, 0);
    dialogClosed = true;
    return static_cast<int>(result);
}
