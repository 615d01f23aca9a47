/*
 * Runs windows whose procedure forwards to DefScreenSaverProc and checks where the messages go
 * from there. Without a hook they reach DefWindowProcA and are counted, with the last one
 * recorded; with a hook installed, the hook decides. The hook must be set before the window is
 * created if it is to see WM_CREATE.
 */
#include "user_fixture.h"
// After the Win32 types, as platform/win32.h includes it.
#include "platform/scrnsave.h"

using namespace vorla::emu;

namespace {

int HookCalls = 0;
// Posts the close instead of destroying the window at once, so the window survives until posted
// messages are dispatched.
LRESULT ClosingHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++HookCalls;
    if (message == WM_KEYDOWN) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT SaverLikeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefScreenSaverProc(window, message, wParam, lParam);
}

} // namespace

using ScreenSaverLibraryTest = UserTest;

TEST_F(ScreenSaverLibraryTest, DefaultHandsMessagesToDefWindowProcAndCountsThem) {
    EXPECT_NE(hMainInstance, nullptr);
    HWND w = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, SaverLikeProc);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(SetWindowTextA(w, "saver"));
    char text[16];
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
    DefScreenSaverProc(w, WM_KEYDOWN, 0x41, 7);
    const ScreenSaverDefaultCalls calls = DefScreenSaverProcCalls();
    EXPECT_EQ(calls.calls, 4); // WM_CREATE, WM_SETTEXT, WM_GETTEXT, WM_KEYDOWN
    EXPECT_EQ(calls.window, w);
    EXPECT_EQ(calls.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(calls.wParam, 0x41u);
    EXPECT_EQ(calls.lParam, 7);
    EXPECT_TRUE(IsWindow(w)); // input alone does not end the saver without a host
}

TEST_F(ScreenSaverLibraryTest, HostHookDecidesAboutInput) {
    HookCalls = 0;
    SetScreenSaverDefaultHook(ClosingHook);
    HWND w = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, SaverLikeProc);
    SendMessageA(w, WM_KEYDOWN, 0x20, 0);
    // One call for WM_CREATE during creation and one for WM_KEYDOWN; the posted WM_CLOSE has not
    // arrived yet.
    EXPECT_EQ(HookCalls, 2);
    EXPECT_EQ(DispatchPostedMessages(), 1);
    EXPECT_FALSE(IsWindow(w)); // WM_CLOSE went through the hook to DefWindowProcA
    // Clears the call record and the hook together, so a window made afterwards gets the plain
    // default again.
    ResetUser();
    EXPECT_EQ(DefScreenSaverProcCalls().calls, 0);
    HWND plain = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, SaverLikeProc);
    const int before = HookCalls;
    SendMessageA(plain, WM_KEYDOWN, 0x20, 0);
    EXPECT_EQ(HookCalls, before); // ResetUser removed the hook
}
