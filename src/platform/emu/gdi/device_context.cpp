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

void Intersect(RECT* clip, const RECT& other) {
    *clip = RECT{Max(clip->left, other.left), Max(clip->top, other.top), Min(clip->right, other.right),
                 Min(clip->bottom, other.bottom)};
}

// A child window shows only inside its parents' client areas, as on the system.
void ClipToAncestors(HWND window, RECT* clip) {
#ifdef _WIN32
    (void)window, (void)clip; // a host's resolver answers for real windows
#else
    if (Gdi.resolver) return;
    constexpr int MaxDepth = 64; // no window chain is deeper; guards against a broken one
    int depth = 0;
    for (HWND parent = GetParent(window); parent && depth < MaxDepth; parent = GetParent(parent), ++depth) {
        RECT area;
        if (EmuWindowScreenRect(parent, &area)) Intersect(clip, area);
    }
#endif
}

} // namespace

namespace gdi_detail {

bool ResolveSurface(const DeviceContext& dc, Surface* surface) {
    if (!Gdi.hasScreen) return false;
    RECT area{0, 0, Gdi.screen.width, Gdi.screen.height};
    if (dc.window && !WindowScreenRect(dc.window, &area)) return false;
    surface->originX = area.left;
    surface->originY = area.top;
    surface->clip = area;
    Intersect(&surface->clip, RECT{0, 0, Gdi.screen.width, Gdi.screen.height});
    if (dc.window) ClipToAncestors(dc.window, &surface->clip);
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
