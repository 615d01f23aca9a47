/*
 * Checks what GetDeviceCaps answers for a palette display, a true-colour display and a window's
 * DC. The fixture starts each test on a small palette screen with a screen DC in dc, and a test
 * may put another screen in its place. The answers follow the current screen, and a released DC
 * answers 0.
 */
#include "platform/emu/gdi/gdi_fixture.h"

namespace vorla::emu::testing {
namespace {

using DeviceCapsTest = GdiTest;

TEST_F(DeviceCapsTest, EachDisplayModeReportsItsCapabilities) {
    struct Case {
        DisplayMode mode;
        bool palette;
        int bitsPixel, sizePalette;
    };
    for (const Case& c :
         {Case{DisplayMode::Palette8, true, 8, 256}, Case{DisplayMode::TrueColour, false, 32, 0}}) {
        SCOPED_TRACE(c.bitsPixel);
        // StartScreen resets the GDI state, so the call counter below starts from zero on each
        // pass.
        StartScreen(c.mode, 800, 600);
        const int caps = GetDeviceCaps(dc, RASTERCAPS);
        EXPECT_EQ((caps & RC_PALETTE) != 0, c.palette);
        EXPECT_EQ(caps & (RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHDIB),
                  RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHDIB);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bitsPixel);
        EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
        EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.sizePalette);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
        EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), c.palette ? 20 : 0);
        // The seven queries of this pass, RASTERCAPS to NUMRESERVED; adding a query above changes
        // this number.
        EXPECT_EQ(GetGdiCounters().getDeviceCaps, 7);
    }
}

TEST_F(DeviceCapsTest, APaletteDisplayCanStopReportingPaletteCapability) {
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
    SetReportPaletteCaps(false);
    EXPECT_FALSE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    // Creating a screen turns the reporting on again, and the DC taken before it still answers.
    CreateScreen(Width, Height, DisplayMode::Palette8);
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
}

TEST_F(DeviceCapsTest, AWindowDcReportsTheWholeScreen) {
    const HWND window = reinterpret_cast<HWND>(0x7000);
    SetWindowRectResolver([](HWND, RECT* r) {
        *r = RECT{10, 10, 20, 20};
        return true;
    });
    HDC windowDc = GetDC(window);
    EXPECT_EQ(GetDeviceCaps(windowDc, HORZRES), Width);
    EXPECT_EQ(GetDeviceCaps(windowDc, VERTRES), Height);
    EXPECT_EQ(ReleaseDC(nullptr, windowDc), 0); // not this window's
    EXPECT_EQ(ReleaseDC(window, windowDc), 1);
    EXPECT_EQ(GetDeviceCaps(windowDc, BITSPIXEL), 0);
}

} // namespace
} // namespace vorla::emu::testing
