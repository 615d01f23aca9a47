// The CPU palette lookup's plain core, one for every presenter that re-colours on the CPU (the
// native presenters' kernels in recolour.cpp, the page's 2D canvas): the system palette as a table of
// 256 opaque 32-bit pixels in the presenter's layout, and indices looked up in it.
#pragma once

#include "platform/emu/win32_types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorla::present {

// Where a 32-bit pixel keeps its channels (alpha is the byte that is left).
struct PixelLayout {
    int redShift, greenShift, blueShift, alphaShift;
};
// 0xAARRGGBB words (SDL_PIXELFORMAT_ARGB8888, X11's and Wayland's 32-bit formats).
inline constexpr PixelLayout Argb8888{16, 8, 0, 24};
// The bytes r, g, b, a in memory, as a canvas's ImageData holds them (a little-endian word).
inline constexpr PixelLayout RgbaBytes{0, 8, 16, 24};

constexpr uint32_t OpaquePixel(PixelLayout layout, uint8_t red, uint8_t green, uint8_t blue) {
    return (uint32_t{0xFF} << layout.alphaShift) | (uint32_t{red} << layout.redShift) |
           (uint32_t{green} << layout.greenShift) | (uint32_t{blue} << layout.blueShift);
}

inline void BuildPixelTable(const PALETTEENTRY* systemPalette, PixelLayout layout, uint32_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = systemPalette[i];
        table[i] = OpaquePixel(layout, e.peRed, e.peGreen, e.peBlue);
    }
}

// Eight indices are read as one 64-bit word and written as eight 32-bit stores; the table stays in
// L1 (1 KB).
inline void LookUpPixels(const uint8_t* src, size_t count, const uint32_t table[256], uint32_t* dst) {
    size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, src + x, 8);
        dst[x + 0] = table[eight & 0xFF];
        dst[x + 1] = table[(eight >> 8) & 0xFF];
        dst[x + 2] = table[(eight >> 16) & 0xFF];
        dst[x + 3] = table[(eight >> 24) & 0xFF];
        dst[x + 4] = table[(eight >> 32) & 0xFF];
        dst[x + 5] = table[(eight >> 40) & 0xFF];
        dst[x + 6] = table[(eight >> 48) & 0xFF];
        dst[x + 7] = table[eight >> 56];
    }
    for (; x < count; ++x) dst[x] = table[src[x]];
}

} // namespace vorla::present
