// The saver's configuration mode on Linux: the screen saver library's part (RegisterDialogClasses,
// then the setup dialog modally) with the dialogs shown through FLTK.
#include "host/fltk/fltk_dialogs.h"

#include "platform/win32.h"
#include "resources/resource_ids.h"

#include <cstdio>
#include <cstdlib>

int RunConfigureMode() {
    if (!InstallFltkDialogs()) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "vorla: cannot open the X display \"%s\" for the setup dialog%s\n",
                     display ? display : "", display && *display ? "" : " (DISPLAY is not set)");
        return -1;
    }
    RegisterDialogClasses(hMainInstance);
    return static_cast<int>(
        DialogBoxParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr, ScreenSaverConfigureDialog, 0));
}
