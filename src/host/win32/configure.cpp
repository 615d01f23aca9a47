#include "host/win32/configure.h"

#include "host/win32/display.h"
#include "platform/scrnsave.h"
#include "resources/resource_ids.h"

namespace vorla::win32host {

int RunConfigure(HWND parent) {
    // The display-mode note describes the display the saver will use: bind it as the saver would.
    if (WantEmulatedDisplay()) {
        BindEmulatedDisplay(0, 0);
        SetEmulatedOrigin(nullptr);
    } else {
        BindRealDisplay();
    }
    if (!RegisterDialogClasses(hMainInstance)) return 0;
    return static_cast<int>(
        ::DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_SETUP), parent, ScreenSaverConfigureDialog, 0));
}

} // namespace vorla::win32host
