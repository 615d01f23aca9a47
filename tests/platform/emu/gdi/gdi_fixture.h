// A fresh emulated display per test, and builders for the palettes and DIBs the saver uses.
#pragma once

#include "platform/emu/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorla::emu::testing {

inline uint32_t Rgb(const PALETTEENTRY& e) {
    return (uint32_t{e.peRed} << 16) | (e.peGreen << 8) | e.peBlue;
}
inline PALETTEENTRY Colour(uint32_t rgb, BYTE flags = 0) {
    return PALETTEENTRY{BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb), flags};
}

// A palette description of n entries, entry i coloured colour(i), all with the given flags.
class PaletteDescription {
  public:
    template <typename ColourOf> PaletteDescription(int n, BYTE flags, ColourOf colour) {
        bytes_.resize(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * n);
        auto* p = reinterpret_cast<LOGPALETTE*>(bytes_.data());
        p->palVersion = 0x300;
        p->palNumEntries = WORD(n);
        for (int i = 0; i < n; ++i) p->palPalEntry[i] = Colour(colour(i), flags);
    }
    const LOGPALETTE* get() const { return reinterpret_cast<const LOGPALETTE*>(bytes_.data()); }
    PALETTEENTRY* entries() { return reinterpret_cast<LOGPALETTE*>(bytes_.data())->palPalEntry; }

  private:
    std::vector<unsigned char> bytes_;
};

// The colour of entry i of the test palettes: distinct for every i, never a static colour.
inline uint32_t TestColour(int i) {
    return 0x010203u * uint32_t(i + 1) ^ 0x400000u;
}

// An 8-bit DIB header with a colour table of `used` entries: WORD indices 0 .. used - 1
// (DIB_PAL_COLORS) or the given RGB colours (DIB_RGB_COLORS).
class DibHeader {
  public:
    DibHeader(int width, int height, int used = 235) : DibHeader(width, height, used, false) {
        auto* table = reinterpret_cast<WORD*>(bytes_.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < used; ++i) table[i] = WORD(i);
    }
    static DibHeader Rgb(int width, int height, const std::vector<uint32_t>& colours) {
        DibHeader h(width, height, int(colours.size()), true);
        auto* table = reinterpret_cast<RGBQUAD*>(h.bytes_.data() + sizeof(BITMAPINFOHEADER));
        for (size_t i = 0; i < colours.size(); ++i)
            table[i] = RGBQUAD{BYTE(colours[i]), BYTE(colours[i] >> 8), BYTE(colours[i] >> 16), 0};
        return h;
    }
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(bytes_.data()); }
    static int Stride(int width) { return (width + 3) / 4 * 4; }

  private:
    DibHeader(int width, int height, int used, bool rgb) {
        bytes_.assign(sizeof(BITMAPINFOHEADER) + (rgb ? sizeof(RGBQUAD) : sizeof(WORD)) * used, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(bytes_.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = width;
        h->biHeight = height;
        h->biPlanes = 1;
        h->biBitCount = 8;
        h->biCompression = BI_RGB;
        h->biClrUsed = DWORD(used);
    }
    std::vector<unsigned char> bytes_;
};

class GdiTest : public ::testing::Test {
  protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    void SetUp() override { StartScreen(DisplayMode::Palette8); }
    void TearDown() override { ResetGdi(); }

    void StartScreen(DisplayMode mode, int width = Width, int height = Height) {
        ResetGdi();
        CreateScreen(width, height, mode);
        dc = GetDC(nullptr);
        ASSERT_NE(dc, nullptr);
        TakeScreenChanges();
    }

    // The saver's palette: 235 animated entries, selected in the foreground and realised.
    HPALETTE SelectAnimatedPalette(int n = 235) {
        PaletteDescription description(n, PC_RESERVED, TestColour);
        HPALETTE palette = CreatePalette(description.get());
        previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
        return palette;
    }

    // One row of pixel values at (x, y), the way the saver draws it.
    void DrawRow(int x, int y, const std::vector<uint8_t>& values, UINT use = DIB_PAL_COLORS) {
        std::vector<uint8_t> bits(size_t(DibHeader::Stride(int(values.size()))), 0);
        std::memcpy(bits.data(), values.data(), values.size());
        DibHeader header(int(values.size()), 1, 256);
        EXPECT_EQ(
            SetDIBitsToDevice(dc, x, y, DWORD(values.size()), 1, 0, 0, 0, 1, bits.data(), header.get(), use),
            1);
    }

    uint8_t IndexAt(int x, int y) const {
        const ScreenView view = ViewScreen();
        return view.indices[size_t(y) * size_t(view.width) + size_t(x)];
    }

    HDC dc = nullptr;
    HPALETTE previous = nullptr;
};

} // namespace vorla::emu::testing
