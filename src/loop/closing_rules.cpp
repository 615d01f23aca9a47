/*
 * Decides from the window's messages whether the saver should end. The procedure destroys nothing
 * itself: it sets closeRequested in the shared Closing state, and the flag stays set until
 * ResetClosing begins a new state.
 */
#include "loop/closing_rules.h"

#include <cstdlib>

namespace vorla::host {

ClosingState Closing;

void ResetClosing(ClosePolicy policy) {
    Closing = ClosingState{};
    Closing.policy = policy;
}

namespace {

constexpr WPARAM VirtualKeyEscape = 0x1B;

void OnMouseMove(LPARAM lParam) {
    // The casts to SHORT keep the sign, so a coordinate word of 0xFFFF reads as -1, not 65535.
    const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    // The first movement only records the origin. From x = 100, a later 104 is tolerated and 105
    // closes.
    if (!Closing.haveOrigin) {
        Closing.origin = at;
        Closing.haveOrigin = true;
        return;
    }
    if (std::abs(at.x - Closing.origin.x) > MouseMoveTolerance ||
        std::abs(at.y - Closing.origin.y) > MouseMoveTolerance)
        Closing.closeRequested = true;
}

} // namespace

LRESULT WINAPI LibraryDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (Closing.policy == ClosePolicy::AnyInput ||
            (Closing.policy == ClosePolicy::EscapeOrClick && wParam == VirtualKeyEscape))
            Closing.closeRequested = true;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (Closing.policy != ClosePolicy::Never) Closing.closeRequested = true;
        return 0;
    case WM_MOUSEMOVE:
        if (Closing.policy == ClosePolicy::AnyInput) OnMouseMove(lParam);
        return 0;
    // A close request counts under every policy, Never included.
    case WM_CLOSE:
        Closing.closeRequested = true;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace vorla::host
