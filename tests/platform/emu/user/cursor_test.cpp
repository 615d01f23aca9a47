/*
 * Checks that the cursor stays at the position last set by the host, and that mouse capture passes
 * between windows, is counted, and ends with the window holding it.
 */
#include "user_fixture.h"

using namespace vorla::emu;

using CursorTest = UserTest;

TEST_F(CursorTest, CursorRestsWhereTheHostPutsIt) {
    POINT p{-1, -1};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    SetCursorPosition(639, 479);
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 639);
    EXPECT_EQ(p.y, 479);
}

TEST_F(CursorTest, CaptureIsTakenAndReleasedAndCounted) {
    HWND desktop = GetDesktopWindow();
    HWND other = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, nullptr);
    EXPECT_EQ(SetCapture(desktop), nullptr);
    EXPECT_EQ(GetCapture(), desktop);
    // SetCapture returns the previous holder, and a takeover without a release still counts as a
    // second capture.
    EXPECT_EQ(SetCapture(other), desktop);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    const CaptureCounters c = GetCaptureCounters();
    EXPECT_EQ(c.setCapture, 2);
    EXPECT_EQ(c.releaseCapture, 1);
    EXPECT_EQ(c.capture, nullptr);

    SetCapture(other);
    DestroyWindow(other); // a destroyed window holds no capture
    EXPECT_EQ(GetCapture(), nullptr);
}
