// Telling the user that the settings file was not written: a failed save must never look like one
// that succeeded.
#include "config/config.h"
#include "settings/settings_store.h"

#include <cstdio>
#include <cstring>

DWORD FailureReason() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_WRITE_FAULT);
}

void ReportSaveFailure(HWND dialog, const char* what, DWORD error) {
    char path[520] = {};
    const DWORD length = GetProfileFilePathA(SaverSettings.SettingsFileName, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        std::snprintf(path, sizeof path, "%s", SaverSettings.SettingsFileName);

    char reason[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                       sizeof reason, nullptr) == 0)
        std::snprintf(reason, sizeof reason, "error %lu", static_cast<unsigned long>(error));
    // The system's texts end with a full stop and a line break.
    for (size_t n = std::strlen(reason); n > 0 && std::strchr(" .\r\n", reason[n - 1]) != nullptr; --n)
        reason[n - 1] = '\0';

    char text[1024];
    std::snprintf(text, sizeof text, "The %s could not be saved to %s: %s.", what, path, reason);
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    MessageBoxA(dialog, text, caption, MB_OK | MB_ICONERROR);
}
