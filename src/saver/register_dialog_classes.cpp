// The hook that runs before the setup dialog opens: the dialog uses only standard controls.
#include "platform/win32.h"

BOOL WINAPI RegisterDialogClasses(HANDLE /*instance*/) {
    return TRUE;
}
