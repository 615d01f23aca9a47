// Device contexts: a window's client area on the screen, or the whole screen.
#include "platform/emu/gdi/gdi_state.h"

#ifndef _WIN32
#include "platform/emu/user.h"
#endif

namespace vorla::emu {

using namespace gdi_detail;

void SetWindowRectResolver(WindowRectResolver resolver) {
    Gdi.resolver = std::move(resolver);
}

namespace {

bool WindowScreenRect(HWND window, RECT* rect) {
    if (Gdi.resolver) return Gdi.resolver(window, rect);
#ifdef _WIN32
    // Without a resolver the emulated display stands for the window alone.
    *rect = RECT{0, 0, Gdi.screen.width, Gdi.screen.height};
    return true;
#else
    return EmuWindowScreenRect(window, rect);
#endif
}

LONG Max(LONG a, LONG b) {
    return a > b ? a : b;
}
LONG Min(LONG a, LONG b) {
    return a < b ? a : b;
}

} // namespace

namespace gdi_detail {

bool ResolveSurface(const DeviceContext& dc, Surface* surface) {
    if (!Gdi.hasScreen) return false;
    RECT area{0, 0, Gdi.screen.width, Gdi.screen.height};
    if (dc.window && !WindowScreenRect(dc.window, &area)) return false;
    surface->originX = area.left;
    surface->originY = area.top;
    surface->clip = RECT{Max(area.left, 0), Max(area.top, 0), Min(area.right, Gdi.screen.width),
                         Min(area.bottom, Gdi.screen.height)};
    return surface->clip.left < surface->clip.right && surface->clip.top < surface->clip.bottom;
}

} // namespace gdi_detail

HDC GetDC(HWND window) {
    if (!Gdi.hasScreen) return nullptr;
    RECT area;
    if (window && !WindowScreenRect(window, &area)) return nullptr;
    LogicalPalette* stock = FindPalette(Gdi.stockPalette);
    const uintptr_t handle = NewHandle();
    Gdi.deviceContexts.emplace(handle, DeviceContext{window, Gdi.stockPalette, false});
    ++stock->selections;
    return reinterpret_cast<HDC>(handle);
}

int ReleaseDC(HWND window, HDC dc) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context || context->window != window) return 0;
    if (LogicalPalette* palette = FindPalette(context->palette)) --palette->selections;
    Gdi.deviceContexts.erase(reinterpret_cast<uintptr_t>(dc));
    return 1;
}

} // namespace vorla::emu
