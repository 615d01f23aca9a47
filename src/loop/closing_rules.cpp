/*
 * Turns window messages into a close request that stays set, according to the policy. The
 * library's hook is a plain function without an object, so it finds the rules through Installed,
 * which the latest Install sets.
 */
#include "loop/closing_rules.h"

#include <cstdlib>

namespace vorla::loop {
namespace {

constexpr WPARAM VirtualKeyEscape = 0x1B;

// The rules the library's hook answers with: the hook is a plain window procedure.
ClosingRules* Installed = nullptr;

LRESULT WINAPI LibraryDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Installed) return DefWindowProcA(window, message, wParam, lParam);
    return Installed->Handle(window, message, wParam, lParam);
}

} // namespace

ClosingRules::~ClosingRules() {
    // Rules replaced by a later Install must leave the hook alone; the installed ones clear it, or
    // it would call a destroyed object.
    if (Installed != this) return;
    Installed = nullptr;
    SetScreenSaverDefaultHook(nullptr);
}

void ClosingRules::Install() {
    Installed = this;
    SetScreenSaverDefaultHook(LibraryDefaultProc);
}

void ClosingRules::SetOrigin(POINT origin) {
    origin_ = origin;
    haveOrigin_ = true;
}

void ClosingRules::OnMouseMove(LPARAM lParam) {
    // The coordinates are signed 16-bit halves: 0xFFFB is -5, not 65531.
    const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    if (!haveOrigin_) {
        SetOrigin(at);
        return;
    }
    // Distance counts from the fixed origin, so slow drift adds up. From x 100, 104 is tolerated
    // and 105 closes.
    if (std::abs(at.x - origin_.x) > MouseMoveTolerance || std::abs(at.y - origin_.y) > MouseMoveTolerance)
        closeRequested_ = true;
}

LRESULT ClosingRules::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (policy_ == ClosePolicy::AnyInput ||
            (policy_ == ClosePolicy::EscapeOrClick && wParam == VirtualKeyEscape))
            closeRequested_ = true;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (policy_ != ClosePolicy::Never) closeRequested_ = true;
        return 0;
    case WM_MOUSEMOVE:
        if (policy_ == ClosePolicy::AnyInput) OnMouseMove(lParam);
        return 0;
    case WM_CLOSE:
        // Only noted, since DefWindowProcA would destroy the window at once.
        closeRequested_ = true;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace vorla::loop
