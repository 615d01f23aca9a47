// Centres one window over another and keeps it on the screen; the web-links dialog places itself so.
#include "config/config.h"

void CentreWindowOver(HWND window, HWND reference) {
    RECT own = {};
    GetWindowRect(window, &own);
    RECT ref = {};
    GetWindowRect(reference, &ref);
    int w = own.right - own.left;
    int h = own.bottom - own.top;

    HDC dc = GetDC(window);
    int screenWidth = GetDeviceCaps(dc, HORZRES);
    int screenHeight = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(window, dc);

    // The left and top edges win: a window larger than the screen starts at 0.
    int x = ref.left + ((ref.right - ref.left) - w) / 2;
    if (x < 0)
        x = 0;
    else if (x + w > screenWidth)
        x = screenWidth - w;
    int y = ref.top + ((ref.bottom - ref.top) - h) / 2;
    if (y < 0)
        y = 0;
    else if (y + h > screenHeight)
        y = screenHeight - h;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
