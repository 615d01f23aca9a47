#include "host/win32/display.h"

#include "platform/emu/gdi.h"
#include "resources/resource_ids.h"
#include "platform/scrnsave.h"

// After the emulation's declarations: from here on the GDI names are the core's macros, so this file
// calls the real functions as vorla::gdi::Real* and names the emulated ones only by address.
#include "platform/gdi.h"

#include <algorithm>

namespace vorla::host::win32 {
namespace {

struct DisplayState {
    bool emulated = false;
    HWND origin = nullptr;
};
DisplayState Display;

constexpr vorla::gdi::GdiTable EmulatedGdi{&vorla::emu::GetDC,          &vorla::emu::ReleaseDC,
                                           &vorla::emu::GetDeviceCaps,  &vorla::emu::CreatePalette,
                                           &vorla::emu::SelectPalette,  &vorla::emu::RealizePalette,
                                           &vorla::emu::AnimatePalette, &vorla::emu::UnrealizeObject,
                                           &vorla::emu::DeleteObject,   &vorla::emu::SetDIBitsToDevice,
                                           &vorla::emu::PatBlt};

// A window's client area in the emulated screen's coordinates: its place relative to the client
// area of the origin window. NULL and the desktop stand for the whole screen.
bool ResolveWindowRect(HWND window, RECT* rect) {
    if (window == nullptr || window == ::GetDesktopWindow()) {
        const vorla::emu::ScreenView view = vorla::emu::ViewScreen();
        *rect = RECT{0, 0, view.width, view.height};
        return true;
    }
    RECT client;
    if (!::GetClientRect(window, &client)) return false;
    POINT topLeft{0, 0};
    ::ClientToScreen(window, &topLeft);
    POINT origin{0, 0};
    if (Display.origin != nullptr) ::ClientToScreen(Display.origin, &origin);
    const LONG x = topLeft.x - origin.x;
    const LONG y = topLeft.y - origin.y;
    *rect = RECT{x, y, x + client.right, y + client.bottom};
    return true;
}

// A text of the module's string table, or the fallback.
void LoadText(UINT id, const char* fallback, char* buffer, int size) {
    if (::LoadStringA(hMainInstance, id, buffer, size) <= 0) lstrcpynA(buffer, fallback, size);
}

} // namespace

bool WantEmulatedDisplay() {
    HDC screen = vorla::gdi::RealGetDC(nullptr);
    const bool palette = (vorla::gdi::RealGetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    vorla::gdi::RealReleaseDC(nullptr, screen);
    if (palette) return false;
    char file[MAX_PATH];
    char section[64];
    LoadText(IDS_SETTINGS_FILE, "control.ini", file, sizeof file);
    LoadText(IDS_SETTINGS_SECTION, "Screen Saver.Vorla", section, sizeof section);
    return ::GetPrivateProfileIntA(section, "NativePalette", 0, file) == 0;
}

void BindRealDisplay() {
    Display.emulated = false;
    vorla::gdi::Api = vorla::gdi::RealGdi;
}

void BindEmulatedDisplay(int width, int height) {
    HDC screen = vorla::gdi::RealGetDC(nullptr);
    width = std::max(width, vorla::gdi::RealGetDeviceCaps(screen, HORZRES));
    height = std::max(height, vorla::gdi::RealGetDeviceCaps(screen, VERTRES));
    vorla::gdi::RealReleaseDC(nullptr, screen);
    vorla::emu::CreateScreen(width, height, vorla::emu::DisplayMode::Palette8);
    vorla::emu::SetWindowRectResolver(ResolveWindowRect);
    vorla::gdi::Api = EmulatedGdi;
    Display.emulated = true;
}

void SetEmulatedOrigin(HWND originWindow) {
    Display.origin = originWindow;
}

bool UsingEmulatedDisplay() {
    return Display.emulated;
}

} // namespace vorla::host::win32
