// The web-links dialog: four buttons, each opening one page of the saver collection's site through
// an internet shortcut file that the shell hands to the user's browser.
#include "config/config.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char ShortcutName[] = "\\TAVI.URL";
constexpr const char ShortcutFormat[] = "[InternetShortcut]\r\nURL=%s";
} // namespace

const char* WebLinkAddress(int buttonId) {
    switch (buttonId) {
    case IDC_LINK_HOME:
        return VORLA_URL_HOME;
    case IDC_LINK_UPDATES:
        return VORLA_URL_UPDATES;
    case IDC_LINK_DOWNLOAD:
        return VORLA_URL_DOWNLOAD;
    case IDC_LINK_FAQ:
        return VORLA_URL_FAQ;
    default:
        return nullptr;
    }
}

INT_PTR OpenWebLink(const char* address) {
    if (address == nullptr || address[0] == '\0') return 0;

    // The directory as the platform reports it (it ends in a separator) and the file name. A
    // directory that cannot be determined, or that leaves no room for the name, opens nothing.
    char path[MAX_PATH];
    DWORD directoryLength = GetTempPathA(MAX_PATH, path);
    if (directoryLength == 0 || directoryLength + sizeof ShortcutName > MAX_PATH) return 0;
    std::memcpy(path + directoryLength, ShortcutName, sizeof ShortcutName);

    // An address too long for the shortcut would be opened cut; it is not opened at all.
    char content[4096];
    int length = std::snprintf(content, sizeof content, ShortcutFormat, address);
    if (length < 0 || length >= static_cast<int>(sizeof content)) return 0;

    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    WriteFile(file, content, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);

    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", path, "", "", SW_HIDE));
}

INT_PTR CALLBACK WebLinksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        CentreWindowOver(dialog, GetDesktopWindow());
        return 1;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, 1);
            return 1;
        }
        if (const char* address = WebLinkAddress(id)) OpenWebLink(address);
        return 0;
    }
    default:
        return 0;
    }
}

INT_PTR ShowWebLinksDialog(HWND parent) {
    return DialogBoxParamA(hMainInstance, "WWWLINKS", parent, WebLinksDialogProc, 0);
}
