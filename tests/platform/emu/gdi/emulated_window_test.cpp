/*
 * Checks that the DC of an emulated window draws at the window's place on the screen and is
 * clipped to the window and its parent. Each test paints the screen black, fills through a window
 * DC with white and measures the white area. Window state and GDI state are separate, so the
 * fixture resets both around each test.
 */
#include "platform/emu/gdi/gdi_fixture.h"

#include "platform/emu/user.h"

#include <algorithm>

namespace vorla::emu::testing {
namespace {

class EmulatedWindowTest : public GdiTest {
  protected:
    void SetUp() override {
        ResetUser();
        GdiTest::SetUp();
    }
    void TearDown() override {
        GdiTest::TearDown();
        ResetUser();
    }

    // Screen pixels that are white, as a rectangle (empty when none are).
    RECT WhiteArea() const {
        // Starts inside out, so the first white pixel sets all four sides; with none, left stays
        // above right and the rectangle is empty. Right and bottom are exclusive.
        RECT r{Width, Height, 0, 0};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (ScreenPixel(x, y) == 0xFFFFFFu) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

TEST_F(EmulatedWindowTest, AWindowDcDrawsIntoTheWindowsClientAreaOnly) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), Width);
    HWND window = CreateEmuWindow(nullptr, RECT{8, 4, 32, 20}, DefWindowProcA);
    // Child coordinates count from the parent's client area: 2 + 8 = 10 and 2 + 4 = 6 give the
    // screen corner (10, 6) expected below.
    HWND child = CreateEmuWindow(window, RECT{2, 2, 6, 6}, DefWindowProcA);
    ASSERT_NE(child, nullptr);
    struct Case {
        HWND window;
        RECT expected;
    };
    for (const Case& c : {Case{window, RECT{8, 4, 32, 20}}, Case{child, RECT{10, 6, 14, 10}}}) {
        PatBlt(dc, 0, 0, Width, Height, BLACKNESS);
        HDC windowDc = GetDC(c.window);
        ASSERT_NE(windowDc, nullptr);
        // The fill reaches far past each side of the window, so the white area that remains is the
        // clip area itself.
        EXPECT_TRUE(PatBlt(windowDc, -100, -100, 1000, 1000, WHITENESS));
        const RECT white = WhiteArea();
        EXPECT_EQ(white.left, c.expected.left);
        EXPECT_EQ(white.top, c.expected.top);
        EXPECT_EQ(white.right, c.expected.right);
        EXPECT_EQ(white.bottom, c.expected.bottom);
        EXPECT_EQ(ReleaseDC(c.window, windowDc), 1);
    }

    // A child reaching past its parent shows only inside it.
    HWND wide = CreateEmuWindow(window, RECT{20, -3, 40, 5}, DefWindowProcA);
    PatBlt(dc, 0, 0, Width, Height, BLACKNESS);
    HDC wideDc = GetDC(wide);
    // The child covers screen columns 28-47 and rows 1-8; the parent ends at column 32 and starts
    // at row 4, which leaves 28-31 and 4-8.
    PatBlt(wideDc, 0, 0, 20, 8, WHITENESS);
    const RECT white = WhiteArea();
    EXPECT_EQ(white.left, 28);
    EXPECT_EQ(white.top, 4);
    EXPECT_EQ(white.right, 32);
    EXPECT_EQ(white.bottom, 9);
    ReleaseDC(wide, wideDc);

    // A window that is gone has no DC, and an old DC of it draws nothing.
    HDC stale = GetDC(child);
    DestroyWindow(child);
    EXPECT_EQ(GetDC(child), nullptr);
    PatBlt(dc, 0, 0, Width, Height, BLACKNESS);
    // Clears the blackout from the record, so any change found afterwards comes from the old DC.
    TakeScreenChanges();
    PatBlt(stale, 0, 0, 10, 10, WHITENESS);
    EXPECT_FALSE(TakeScreenChanges().any());
    ReleaseDC(child, stale);
}

} // namespace
} // namespace vorla::emu::testing
