/*
 * Draws small 8-bit DIBs with SetDIBitsToDevice and checks which pixels change, what colour they
 * get and what the call returns. A pixel value goes through the DIB's colour table to an entry of
 * the selected palette and from there to a slot of the system palette, whose index the screen
 * stores. Tests that expect palette colours therefore select and realise a palette before they
 * draw. TakeScreenChanges clears the record it returns, so it is also called just before a drawing
 * that is to be measured.
 */
#include "platform/emu/gdi/gdi_fixture.h"

#include <memory>

namespace vorla::emu::testing {
namespace {

using DibTransferTest = GdiTest;

TEST_F(DibTransferTest, ARowDrawnWithPaletteIndicesShowsThePaletteColours) {
    SelectAnimatedPalette();
    std::vector<uint8_t> row(Width - 1);
    // The largest value is 62 * 3 = 186, which stays below the 235 palette entries.
    for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t(x * 3);
    DrawRow(0, 5, row);

    for (int x = 0; x < Width - 1; ++x) {
        // The animated entries start at system slot 10, after the first ten static colours, so
        // value 6 at x = 2 is stored as 16.
        EXPECT_EQ(IndexAt(x, 5), 10 + x * 3) << x;
        EXPECT_EQ(ScreenPixel(x, 5), TestColour(x * 3)) << x;
    }
    EXPECT_EQ(ScreenPixel(Width - 1, 5), 0u); // the column the row does not reach
    EXPECT_EQ(ScreenPixel(0, 4), 0u);
    EXPECT_EQ(ScreenPixel(0, 6), 0u);
}

// A 3 x 3 DIB whose rows in memory are 10 10 10 / 20 20 20 / 30 30 30.
struct ThreeRows {
    // Three rows of four bytes: DIB rows are padded to a multiple of four, and the fourth byte
    // stays 0.
    std::vector<uint8_t> bits = std::vector<uint8_t>(12, 0);
    ThreeRows() {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) bits[size_t(r * 4 + c)] = uint8_t(10 * (r + 1));
    }
};

TEST_F(DibTransferTest, BottomUpDibsShowTheirFirstRowAtTheBottomAndTopDownOnesAtTheTop) {
    SelectAnimatedPalette();
    ThreeRows dib;
    DibHeader bottomUp(3, 3), topDown(3, -3);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 3, 3, 0, 0, 0, 3, dib.bits.data(), bottomUp.get(), DIB_PAL_COLORS),
              3);
    EXPECT_EQ(SetDIBitsToDevice(dc, 10, 0, 3, 3, 0, 0, 0, 3, dib.bits.data(), topDown.get(), DIB_PAL_COLORS),
              3);
    for (int y = 0; y < 3; ++y) {
        // At y = 0 the bottom-up DIB shows its last row in memory, 30, and the top-down one its
        // first, 10.
        EXPECT_EQ(ScreenPixel(1, y), TestColour(10 * (3 - y))) << y;
        EXPECT_EQ(ScreenPixel(11, y), TestColour(10 * (y + 1))) << y;
    }
}

// Each case draws two rows from ySrc on, so y = 2 stays black throughout. In the third case the
// source is DIB rows 1 and 0 from the top down; the band holds row 1 alone, so y = 0 shows 20 and
// y = 1 is left as it was.
TEST_F(DibTransferTest, SourceOffsetsAndBandsFollowTheDibOrientation) {
    SelectAnimatedPalette();
    struct Case {
        int height; // of the DIB: > 0 bottom-up, < 0 top-down
        int ySrc;
        UINT startScan, scanLines;
        const uint8_t* band;       // the rows handed in
        std::vector<int> expected; // pixel values shown at y = 0, 1, 2 (-1: untouched)
    };
    ThreeRows dib;
    const std::vector<Case> cases{
        {3, 1, 0, 3, dib.bits.data(), {30, 20, -1}},     // bottom-up, source rows 1-2 from the bottom
        {-3, 1, 0, 3, dib.bits.data(), {20, 30, -1}},    // top-down, source rows 1-2 from the top
        {3, 0, 1, 1, dib.bits.data() + 4, {20, -1, -1}}, // a band of one line: DIB row 1 only
        {3, 1, 2, 5, dib.bits.data() + 8, {30, -1, -1}}, // lines past the DIB are not read
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        PatBlt(dc, 0, 0, Width, Height, BLACKNESS);
        DibHeader header(3, c.height);
        // The return value counts the lines that exist in the DIB: for startScan 2 and 5 lines
        // that is 3 - 2 = 1.
        const UINT expectedLines = c.startScan + c.scanLines > 3 ? 3 - c.startScan : c.scanLines;
        // Only the band's own rows exist: anything else would be a read out of bounds.
        const size_t bandBytes = size_t(4) * expectedLines;
        // A heap block of the exact size lets a memory checker catch a read past the band, which
        // dib.bits itself would hide.
        std::unique_ptr<uint8_t[]> band(new uint8_t[bandBytes]);
        std::memcpy(band.get(), c.band, bandBytes);
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, c.ySrc, c.startScan, c.scanLines, band.get(),
                                    header.get(), DIB_PAL_COLORS),
                  int(expectedLines));
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(ScreenPixel(0, y), c.expected[size_t(y)] < 0 ? 0u : TestColour(c.expected[size_t(y)]))
                << y;
    }
}

// The screen is 64 x 48, so of the 30 x 30 client area only columns 50-63 and rows 40-47 are
// visible. A drawing at window position (-5, 1) covers screen columns 45-74 in row 41 and is cut
// to 50-63, which is 14 pixels.
TEST_F(DibTransferTest, DrawingIsClippedToTheWindowAndTheScreen) {
    SelectAnimatedPalette();
    const HWND window = reinterpret_cast<HWND>(0x5000);
    // A window whose client area starts at (50, 40) and reaches past the right and bottom edges.
    SetWindowRectResolver([window](HWND w, RECT* r) {
        if (w != window) return false;
        *r = RECT{50, 40, 50 + 30, 40 + 30};
        return true;
    });
    HDC windowDc = GetDC(window);
    ASSERT_NE(windowDc, nullptr);
    // The inner call puts the old palette back into dc and returns the animated one, which the
    // window's DC then takes over.
    SelectPalette(windowDc, SelectPalette(dc, previous, FALSE), FALSE);
    RealizePalette(windowDc);

    // Value 7 is stored as slot 17, never 0, so a nonzero index marks a written pixel after the
    // blackout. The 32 bytes are one row of 30 pixels with its padding.
    std::vector<uint8_t> bits(32, 7);
    DibHeader header(30, 1);
    struct Case {
        int x, y;
        int firstX, lastX; // screen columns written (exclusive end), none when equal
        int screenY;
    };
    const std::vector<Case> cases{
        {0, 0, 50, 64, 40},  // cut at the screen's right edge
        {-5, 1, 50, 64, 41}, // starts left of the window: cut at its left edge
        {0, 7, 50, 64, 47},  // the screen's last row
        {0, 8, 0, 0, 0},     // below the screen
        {0, -1, 0, 0, 0},    // above the window
        {14, 2, 0, 0, 0},    // starts right of the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        PatBlt(dc, 0, 0, Width, Height, BLACKNESS);
        // Drops the changes made by the blackout, so that the record read below covers just the
        // DIB.
        TakeScreenChanges();
        // The call returns its one scan line even when clipping leaves nothing to draw.
        EXPECT_EQ(SetDIBitsToDevice(windowDc, c.x, c.y, 30, 1, 0, 0, 0, 1, bits.data(), header.get(),
                                    DIB_PAL_COLORS),
                  1);
        int written = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                if (IndexAt(x, y) == 0) continue;
                ++written;
                EXPECT_EQ(y, c.screenY);
                EXPECT_GE(x, c.firstX);
                EXPECT_LT(x, c.lastX);
            }
        EXPECT_EQ(written, c.lastX - c.firstX);
        const ScreenChanges changes = TakeScreenChanges();
        if (written) {
            EXPECT_EQ(changes.firstRow, c.screenY);
            // lastRow is exclusive, one past the last row written.
            EXPECT_EQ(changes.lastRow, c.screenY + 1);
        } else {
            EXPECT_FALSE(changes.any());
        }
    }
    // Filling the whole window reaches only its visible part.
    PatBlt(dc, 0, 0, Width, Height, BLACKNESS);
    PatBlt(windowDc, 0, 0, 30, 30, WHITENESS);
    EXPECT_EQ(ScreenPixel(49, 40), 0u);
    EXPECT_EQ(ScreenPixel(50, 39), 0u);
    EXPECT_EQ(ScreenPixel(50, 40), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(63, 47), 0xFFFFFFu);
    // The animated palette is taken out of the DC before the DC is released.
    SelectPalette(windowDc, previous, FALSE);
    EXPECT_EQ(ReleaseDC(window, windowDc), 1);
}

// No palette is needed here, because the table holds colours that are matched to the static ones.
// 00F000 differs from the pure green in slot 250 by 15 in one channel, and 101010 is dark enough
// to fall to black in slot 0.
TEST_F(DibTransferTest, RgbColourTablesMapToTheNearestSystemColour) {
    const DibHeader header = DibHeader::Rgb(4, 1, {0xFF0000, 0x00F000, 0x101010, 0xFFFFFF});
    const uint8_t bits[4] = {0, 1, 2, 3};
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, bits, header.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(IndexAt(0, 0), 249);
    EXPECT_EQ(IndexAt(1, 0), 250);
    EXPECT_EQ(IndexAt(2, 0), 0);
    EXPECT_EQ(IndexAt(3, 0), 255);
}

TEST_F(DibTransferTest, UnsupportedDibsDrawNothing) {
    SelectAnimatedPalette();
    TakeScreenChanges();
    const uint8_t bits[4] = {1, 2, 3, 4};
    DibHeader header(4, 1);
    // The header builder makes only 8-bit headers, so the test changes the depth in place and
    // restores it before trying the other arguments.
    auto* h = const_cast<BITMAPINFOHEADER*>(&header.get()->bmiHeader);
    h->biBitCount = 24;
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, bits, header.get(), DIB_PAL_COLORS), 0);
    h->biBitCount = 8;
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, bits, header.get(), 7), 0);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, nullptr, header.get(), DIB_PAL_COLORS), 0);
    EXPECT_EQ(SetDIBitsToDevice(nullptr, 0, 0, 4, 1, 0, 0, 0, 1, bits, header.get(), DIB_PAL_COLORS), 0);
    EXPECT_FALSE(TakeScreenChanges().any());
    // Rejected calls are counted too, even the one without a DC.
    EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, 4);
}

TEST_F(DibTransferTest, ValuesBeyondTheColourTableOrThePaletteShowBlack) {
    // Two limits differ here: the palette has 100 entries, the DIB's colour table 150. Value 100
    // passes the table but finds no palette entry, while 200 already fails at the table; both end
    // in slot 0.
    SelectAnimatedPalette(100);
    const uint8_t bits[4] = {5, 99, 100, 200}; // 100: no such palette entry; 200: beyond the table
    DibHeader header(4, 1, 150);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 0, 0, 1, bits, header.get(), DIB_PAL_COLORS), 1);
    EXPECT_EQ(ScreenPixel(0, 0), TestColour(5));
    EXPECT_EQ(ScreenPixel(1, 0), TestColour(99));
    EXPECT_EQ(IndexAt(2, 0), 0);
    EXPECT_EQ(IndexAt(3, 0), 0);
}

TEST_F(DibTransferTest, ABackgroundPaletteTakesNoSlotAndSharesTheNearestColours) {
    // Entry 0 is F0F0F0 and entry 1 is 0000F0. For entry 0, FFFBF0 is nearer than white: the
    // squared differences add up to 225 + 121 = 346 against 3 * 225 = 675.
    PaletteDescription description(2, PC_RESERVED, [](int i) { return i ? 0x0000F0u : 0xF0F0F0u; });
    HPALETTE palette = CreatePalette(description.get());
    // TRUE selects the palette for the background, so even its PC_RESERVED entries claim no slot
    // of their own, and realising it reports 0 changed entries.
    SelectPalette(dc, palette, TRUE);
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_EQ(SystemSlotOwner(10), -1);
    const uint8_t bits[4] = {0, 1, 0, 0};
    DibHeader header(2, 1, 2);
    SetDIBitsToDevice(dc, 0, 0, 2, 1, 0, 0, 0, 1, bits, header.get(), DIB_PAL_COLORS);
    EXPECT_EQ(IndexAt(0, 0), 246); // FFFBF0
    EXPECT_EQ(IndexAt(1, 0), 252); // 0000FF
}

} // namespace
} // namespace vorla::emu::testing
