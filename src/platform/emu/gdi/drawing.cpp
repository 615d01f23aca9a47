// Drawing on the screen through a device context, clipped to what of it is visible:
// SetDIBitsToDevice for 8-bit uncompressed DIBs (each byte goes through the DIB's colour table,
// resolved once per call into a 256-entry lookup table, then rows are copied), and PatBlt with the
// two raster operations that need no brush, BLACKNESS and WHITENESS, which write the static black and
// white whatever palette is selected. Both mark the rows they wrote as changed.
#include "platform/emu/gdi/gdi_internal.h"

#include <algorithm>
#include <cstring>

namespace vorla::emu {

using namespace gdi_detail;

namespace {

constexpr int TableSize = 256;

// What each byte value of the DIB writes into the framebuffer: a system slot or a 0x00RRGGBB colour.
struct Lookup {
    std::array<uint8_t, TableSize> slot{};
    std::array<uint32_t, TableSize> colour{};
};

void BuildPaletteIndexLookup(const uint8_t* table, int used, const LogicalPalette& palette, bool paletteMode,
                             Lookup* lookup) {
    for (int v = 0; v < used; ++v) {
        WORD index;
        std::memcpy(&index, table + sizeof(WORD) * static_cast<size_t>(v),
                    sizeof index);                     // the table need not be aligned
        if (index >= palette.entries.size()) continue; // no such entry: the static black
        const PALETTEENTRY& e = palette.entries[index];
        if (paletteMode)
            lookup->slot[v] =
                palette.mapped ? palette.slots[index] : NearestSystemSlot(e.peRed, e.peGreen, e.peBlue);
        else
            lookup->colour[v] = Rgb(e); // the entry's colour as it is now
    }
}

void BuildRgbLookup(const uint8_t* table, int used, bool paletteMode, Lookup* lookup) {
    for (int v = 0; v < used; ++v) {
        RGBQUAD q;
        std::memcpy(&q, table + sizeof(RGBQUAD) * static_cast<size_t>(v), sizeof q);
        if (paletteMode)
            lookup->slot[v] = NearestSystemSlot(q.rgbRed, q.rgbGreen, q.rgbBlue);
        else
            lookup->colour[v] =
                (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | uint32_t{q.rgbBlue};
    }
}

int64_t Max64(int64_t a, int64_t b) {
    return a > b ? a : b;
}
int64_t Min64(int64_t a, int64_t b) {
    return a < b ? a : b;
}

} // namespace

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT colourUse) {
    ++Gdi.counters.setDIBitsToDevice;
    DeviceContext* context = FindDeviceContext(dc);
    if (!context || !bits || !info || !Gdi.hasScreen) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 8 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0)
        return 0;
    if (colourUse != DIB_PAL_COLORS && colourUse != DIB_RGB_COLORS) return 0;
    const LogicalPalette* palette = FindPalette(context->palette);
    if (!palette) return 0;

    const int64_t dibWidth = header.biWidth;
    const int64_t dibHeight = header.biHeight > 0 ? int64_t{header.biHeight} : -int64_t{header.biHeight};
    const bool topDown = header.biHeight < 0;
    const int64_t stride = (dibWidth + 3) / 4 * 4;
    if (startScan >= dibHeight) return 0;
    // The scan lines that bits holds: DIB rows startScan .. bandEnd - 1, counted from the DIB's first
    // row in memory (the bottom row of a bottom-up DIB, the top row of a top-down one).
    const int64_t lines = Min64(scanLines, dibHeight - startScan);
    if (lines <= 0) return 0;
    const int64_t bandEnd = int64_t{startScan} + lines;

    Surface surface;
    if (!ResolveSurface(*context, &surface)) return static_cast<int>(lines);

    const Screen& s = Gdi.screen;
    const bool paletteMode = s.mode == DisplayMode::Palette8;
    Lookup lookup;
    const int used =
        header.biClrUsed == 0 || header.biClrUsed > TableSize ? TableSize : int(header.biClrUsed);
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + header.biSize;
    if (colourUse == DIB_PAL_COLORS)
        BuildPaletteIndexLookup(table, used, *palette, paletteMode, &lookup);
    else
        BuildRgbLookup(table, used, paletteMode, &lookup);

    // Source rectangle: columns xSrc .. xSrc + width - 1, rows ySrc .. ySrc + height - 1 in the DIB's
    // own row order; restricted to the DIB and to the rows that bits holds.
    const int64_t srcX0 = xSrc, srcX1 = int64_t{xSrc} + width;
    const int64_t srcY0 = ySrc, srcY1 = int64_t{ySrc} + height;
    const int64_t rowFirst = Max64(srcY0, startScan), rowEnd = Min64(srcY1, bandEnd);
    int64_t colFirst = Max64(srcX0, 0), colEnd = Min64(srcX1, dibWidth);
    // Columns on the screen: destination x = xDest + (column - xSrc), then the DC's origin.
    const int64_t screenXForCol = int64_t{surface.originX} + xDest - srcX0;
    colFirst = Max64(colFirst, surface.clip.left - screenXForCol);
    colEnd = Min64(colEnd, surface.clip.right - screenXForCol);
    if (rowFirst >= rowEnd || colFirst >= colEnd) return static_cast<int>(lines);

    const uint8_t* source = static_cast<const uint8_t*>(bits);
    const int64_t count = colEnd - colFirst;
    int markFirst = s.height, markEnd = 0;
    for (int64_t row = rowFirst; row < rowEnd; ++row) {
        // A bottom-up DIB shows its source rectangle's last row at the top of the destination.
        const int64_t destY = topDown ? yDest + (row - srcY0) : yDest + (srcY1 - 1 - row);
        const int64_t y = surface.originY + destY;
        if (y < surface.clip.top || y >= surface.clip.bottom) continue;
        const uint8_t* in = source + (row - startScan) * stride + colFirst;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s.width) +
                          static_cast<size_t>(screenXForCol + colFirst);
        if (paletteMode) {
            uint8_t* out = Gdi.screen.indices.data() + at;
            for (int64_t i = 0; i < count; ++i) out[i] = lookup.slot[in[i]];
        } else {
            uint32_t* out = Gdi.screen.pixels.data() + at;
            for (int64_t i = 0; i < count; ++i) out[i] = lookup.colour[in[i]];
        }
        if (y < markFirst) markFirst = static_cast<int>(y);
        if (y + 1 > markEnd) markEnd = static_cast<int>(y + 1);
    }
    MarkRows(markFirst, markEnd);
    return static_cast<int>(lines);
}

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
