// A small Windows program that the Wine acceptance run uses to look at the saver from outside:
//   wine_probe caps         prints the screen's RASTERCAPS palette flag, BITSPIXEL and PLANES
//   wine_probe note         prints the text of the setup dialog's display-mode note (control 1022)
//   wine_probe window       prints the handle of a new top-level window (for /p and /c:<hwnd>)
//                           and keeps it until the process is killed
#include <windows.h>

#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "caps") == 0) return PrintCaps();
    if (argc == 2 && std::strcmp(argv[1], "note") == 0) return PrintNote();
    if (argc == 2 && std::strcmp(argv[1], "window") == 0) return KeepWindow();
    std::fprintf(stderr, "usage: wine_probe caps|note|window\n");
    return 2;
}
