// The saver window procedure: refuses to start with the cursor in the bottom-right corner, starts
// everything on the first WM_ERASEBKGND, runs five generator steps per timer message and tears
// everything down when the window is destroyed.
#include "saver/screen_saver_proc.h"
#include "pattern/pattern_generator.h"
#include "settings/random.h"
#include "settings/saver_shell.h"
#include "settings/settings_store.h"

namespace {

constexpr int CornerMargin = 31;
constexpr UINT TimerPeriodMs = 1;
constexpr int StepsPerTimerMessage = 5;

void CreateAnimationTimer(HWND window) {
    SaverShell.AnimationTimer = static_cast<uint32_t>(SetTimer(window, 0, TimerPeriodMs, nullptr));
}

void RunStartUp(HWND window) {
    SaverShell.StartedUp = 1;
    StartSaver(window);
    BlackenWindow();
    LoadResourceStrings();
    LoadSettings();
    AllocateImageBuffers();
    // Without buffers nothing can be drawn: the window stays black until it is closed.
    if (!PatternGenerator.buffersReady) return;
    NewImage();
    CreateAnimationTimer(window);
}

} // namespace

bool CursorInHotCorner() {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    POINT cursor{};
    SetCapture(desktop);
    GetCursorPos(&cursor);
    ReleaseCapture();
    bool inCorner = false;
    if (GetDeviceCaps(dc, HORZRES) - CornerMargin < cursor.x)
        inCorner = GetDeviceCaps(dc, VERTRES) - CornerMargin < cursor.y;
    ReleaseDC(desktop, dc);
    return inCorner;
}

void StartSaver(HWND window) {
    SeedRandom(GetTickCount() & 0xFFFFu);
    SaverShell.SaverWindow = window;
    SaverShell.SaverDC = GetDC(window);
    RECT client{};
    GetClientRect(window, &client);
    ImageParams.width = client.right;
    ImageParams.height = client.bottom;
}

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (CursorInHotCorner()) return -1;
        break;
    case WM_ERASEBKGND:
        if (!SaverShell.StartedUp)
            RunStartUp(window);
        else if (SaverShell.AnimationTimer == 0 && PatternGenerator.buffersReady)
            CreateAnimationTimer(window);
        return 0;
    case WM_TIMER:
        for (int i = 0; i < StepsPerTimerMessage; ++i) GeneratorStep();
        return 0;
    case WM_DESTROY:
        if (SaverShell.StartedUp) {
            if (SaverShell.AnimationTimer != 0) KillTimer(window, SaverShell.AnimationTimer);
            TearDownGenerator();
        }
        break;
    default:
        break;
    }
    return DefScreenSaverProc(window, message, wParam, lParam);
}
