// A small Windows program that the Wine acceptance run uses to look at the saver from outside:
//   wine_probe caps         prints the screen's RASTERCAPS palette flag, BITSPIXEL and PLANES
//   wine_probe note         prints the text of the setup dialog's display-mode note (control 1022)
//   wine_probe window       prints the handle of a new top-level window (for /p and /c:<hwnd>)
//                           and keeps it until the process is killed
//   wine_probe text TITLE PREFIX
//                           waits for a window whose title starts with TITLE and prints the first
//                           text of its descendants that starts with PREFIX (an installer's page)
//   wine_probe click TITLE ID
//                           waits for a window whose title starts with TITLE and clicks its button
//                           of that id
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int PrintCaps() {
    HDC screen = GetDC(nullptr);
    std::printf("palette %d bitspixel %d planes %d\n",
                (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) ? 1 : 0, GetDeviceCaps(screen, BITSPIXEL),
                GetDeviceCaps(screen, PLANES));
    ReleaseDC(nullptr, screen);
    return 0;
}

int PrintNote() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The dialog may exist before its initialisation has filled the note.
        if (HWND dialog = FindWindowA(nullptr, "Vorla Setup")) {
            char text[512] = {};
            if (GetDlgItemTextA(dialog, 1022, text, sizeof text) > 0) {
                std::printf("%s\n", text);
                return 0;
            }
        }
        Sleep(100);
    }
    std::fprintf(stderr, "wine_probe: no setup dialog\n");
    return 1;
}

// Stands in for the preview window of the Display control panel: a plain window that clips its
// children, so that the saver's child window is what shows.
int KeepWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "VorlaPreviewHost";
    RegisterClassA(&windowClass);
    HWND window =
        CreateWindowExA(0, "VorlaPreviewHost", "Vorla preview host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                        0, 0, 320, 240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

struct TextSearch {
    const char* prefix;
    HWND window;
    char found[512];
};

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

BOOL CALLBACK MatchTitle(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TextSearch*>(param);
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    if (!IsWindowVisible(window) || !StartsWith(text, search->prefix)) return TRUE;
    search->window = window;
    return FALSE;
}

// A program under Wine on a loaded machine may take long to show its window and to fill it.
constexpr int Attempts = 300; // of 100 ms

// The visible top-level window whose title starts with title, once it is there.
HWND WaitForWindow(const char* title) {
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        TextSearch search{title, nullptr, {}};
        EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
        if (search.window) return search.window;
        Sleep(100);
    }
    std::fprintf(stderr, "wine_probe: no window '%s...'\n", title);
    return nullptr;
}

BOOL CALLBACK MatchText(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TextSearch*>(param);
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    if (!StartsWith(text, search->prefix)) return TRUE;
    std::memcpy(search->found, text, sizeof text);
    return FALSE;
}

int PrintText(const char* title, const char* prefix) {
    HWND window = WaitForWindow(title);
    for (int attempt = 0; window && attempt < Attempts; ++attempt) {
        TextSearch search{prefix, nullptr, {}};
        EnumChildWindows(window, MatchText, reinterpret_cast<LPARAM>(&search));
        if (search.found[0] != '\0') {
            std::printf("%s\n", search.found);
            return 0;
        }
        Sleep(100);
    }
    std::fprintf(stderr, "wine_probe: no text '%s...' in a window '%s'\n", prefix, title);
    return 1;
}

int Click(const char* title, int id) {
    HWND window = WaitForWindow(title);
    HWND button = window ? GetDlgItem(window, id) : nullptr;
    if (!button) return 1;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "caps") == 0) return PrintCaps();
    if (argc == 2 && std::strcmp(argv[1], "note") == 0) return PrintNote();
    if (argc == 2 && std::strcmp(argv[1], "window") == 0) return KeepWindow();
    if (argc == 4 && std::strcmp(argv[1], "text") == 0) return PrintText(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "click") == 0) return Click(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: wine_probe caps|note|window|text TITLE PREFIX|click TITLE ID\n");
    return 2;
}
