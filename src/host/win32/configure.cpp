#include "host/win32/configure.h"

#include "config/config.h"
#include "host/win32/display.h"
#include "platform/scrnsave.h"
#include "resources/resource_ids.h"

namespace vorla::host::win32 {
namespace {

// The template's position (34, 32) counts from the owner's client area, and with no owner from the
// screen's corner: the library places the dialog in the middle of the window that /c:<hwnd> names,
// or of the screen, kept on the screen, as the links dialog places itself. The dialog procedure
// then runs as it is.
INT_PTR CALLBACK PlacedConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        HWND owner = ::GetWindow(dialog, GW_OWNER);
        CentreWindowOver(dialog, owner != nullptr ? owner : ::GetDesktopWindow());
    }
    return ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
}

} // namespace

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
        ::DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_SETUP), parent, PlacedConfigureDialog, 0));
}

} // namespace vorla::host::win32
