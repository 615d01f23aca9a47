// PatBlt with the two raster operations that need no brush: BLACKNESS and WHITENESS, which write the
// static black and white whatever palette is selected.
#include "platform/emu/gdi/gdi_state.h"

#include <algorithm>

namespace vorla::emu {

using namespace gdi_detail;

namespace {
constexpr uint8_t BlackSlot = 0;
constexpr uint8_t WhiteSlot = 255;
} // namespace

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    ++Gdi.counters.patBlt;
    DeviceContext* context = FindDeviceContext(dc);
    if (!context || (rop != BLACKNESS && rop != WHITENESS)) return FALSE;
    Surface surface;
    if (!ResolveSurface(*context, &surface)) return TRUE; // nothing visible to fill
    // A negative extent reaches left of (above) the given corner.
    int64_t x0 = int64_t{x}, x1 = int64_t{x} + width;
    int64_t y0 = int64_t{y}, y1 = int64_t{y} + height;
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    x0 = std::max<int64_t>(x0 + surface.originX, surface.clip.left);
    x1 = std::min<int64_t>(x1 + surface.originX, surface.clip.right);
    y0 = std::max<int64_t>(y0 + surface.originY, surface.clip.top);
    y1 = std::min<int64_t>(y1 + surface.originY, surface.clip.bottom);
    if (x0 >= x1 || y0 >= y1) return TRUE;

    Screen& s = Gdi.screen;
    const bool black = rop == BLACKNESS;
    for (int64_t row = y0; row < y1; ++row) {
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(s.width) + static_cast<size_t>(x0);
        const size_t n = static_cast<size_t>(x1 - x0);
        if (s.mode == DisplayMode::Palette8)
            std::fill_n(s.indices.begin() + static_cast<std::ptrdiff_t>(at), n,
                        black ? BlackSlot : WhiteSlot);
        else
            std::fill_n(s.pixels.begin() + static_cast<std::ptrdiff_t>(at), n, black ? 0x000000u : 0xFFFFFFu);
    }
    MarkRows(static_cast<int>(y0), static_cast<int>(y1));
    return TRUE;
}

} // namespace vorla::emu
