/*
 * Runs the emulated window table through its calls and checks creation, destruction, geometry,
 * text, enabling, visibility, posted messages and the extension object a window can carry. Each
 * test builds its windows, acts on them, then reads back either their state or the log that
 * LoggingProc fills. The fixture empties the table and the log beforehand, but creating a window
 * logs messages too, so tests that compare the whole log clear it again once their windows exist.
 */
#include "platform/emu/user/window_model.h"
#include "user_fixture.h"

#include <cstring>

using namespace vorla::emu;

namespace {

// Keeps the log but throws away LoggingProc's answer: -1 to WM_CREATE is how a window procedure
// refuses to be created.
LRESULT RefusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LoggingProc(window, message, wParam, lParam);
    return message == WM_CREATE ? -1 : 0;
}

// The fixture does not reset this, so another test that reads it has to clear it first.
LPARAM SeenCreateParam = 0;
LRESULT CreateParamProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only under WM_CREATE is lParam read as a CREATESTRUCTA; other messages put other things
    // there.
    if (message == WM_CREATE)
        SeenCreateParam = reinterpret_cast<LPARAM>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Swallows every message, as a procedure that never calls DefWindowProcA.
LRESULT SilentProc(HWND, UINT, WPARAM, LPARAM) {
    // To the sender, 0 means failure for WM_SETTEXT and no characters for WM_GETTEXT, which the
    // text test relies on.
    return 0;
}

} // namespace

using WindowModelTest = UserTest;

TEST_F(WindowModelTest, CreationSendsCreateWithTheCreationParameter) {
    HWND w = CreateEmuWindow(nullptr, RECT{0, 0, 100, 50}, CreateParamProc, 1234);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(SeenCreateParam, 1234);
    EXPECT_EQ(GetParent(w), nullptr); // top-level: the desktop is not reported as parent
    EXPECT_NE(w, GetDesktopWindow());
}

TEST_F(WindowModelTest, RefusedCreationIsDestroyedAndAnswersNull) {
    HWND w = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, RefusingProc);
    EXPECT_EQ(w, nullptr);
    // The refused window still gets WM_DESTROY, so a procedure can release what it set up before
    // it answered -1.
    ASSERT_EQ(MessageLog().size(), 2u);
    EXPECT_EQ(MessageLog()[0].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(MessageLog()[1].message, static_cast<UINT>(WM_DESTROY));
    // The caller received null, so the log is the only place left to find the handle.
    EXPECT_FALSE(IsWindow(MessageLog()[0].window));
    EXPECT_EQ(AllWindows().size(), 1u); // only the desktop is left
}

TEST_F(WindowModelTest, DestructionSendsDestroyToTheParentBeforeItsChildren) {
    HWND parent = CreateEmuWindow(nullptr, RECT{0, 0, 200, 200}, LoggingProc);
    HWND first = CreateEmuWindow(parent, RECT{0, 0, 10, 10}, LoggingProc);
    HWND grandChild = CreateEmuWindow(first, RECT{0, 0, 5, 5}, LoggingProc);
    HWND second = CreateEmuWindow(parent, RECT{20, 0, 30, 10}, LoggingProc);
    MessageLog().clear();

    EXPECT_TRUE(DestroyWindow(parent));
    // Depth first, each window before its own children: the whole branch of first, grandChild
    // included, is finished before second is told.
    const std::vector<LoggedMessage> expected{{parent, WM_DESTROY, 0},
                                              {first, WM_DESTROY, 0},
                                              {grandChild, WM_DESTROY, 0},
                                              {second, WM_DESTROY, 0}};
    EXPECT_EQ(MessageLog(), expected);
    for (HWND w : {parent, first, grandChild, second}) EXPECT_FALSE(IsWindow(w));
    // A handle that is already destroyed is refused, and so is the desktop, which is not the
    // program's to destroy.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
}

TEST_F(WindowModelTest, ChildRectanglesAreInTheParentsClientCoordinates) {
    // The fixture leaves the size at 0 by 0; the whole-screen checks below need a known one.
    SetDesktopSize(800, 600);
    HWND top = CreateEmuWindow(nullptr, RECT{100, 50, 500, 350}, nullptr);
    HWND child = CreateEmuWindow(top, RECT{10, 20, 110, 70}, nullptr);
    HWND grandChild = CreateEmuWindow(child, RECT{1, 2, 11, 12}, nullptr);

    RECT r{};
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 100, 50}));
    // Screen position adds the parent's origin: 100 + 10 = 110 and 50 + 20 = 70, with the size of
    // 100 by 50 unchanged.
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{110, 70, 210, 120}));
    // Offsets add up through every level: 100 + 10 + 1 = 111 across and 50 + 20 + 2 = 72 down.
    ASSERT_TRUE(EmuWindowScreenRect(grandChild, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{111, 72, 121, 82}));

    // A null handle stands for the whole screen, just as the desktop's own handle does.
    for (HWND whole : {static_cast<HWND>(nullptr), GetDesktopWindow()}) {
        ASSERT_TRUE(EmuWindowScreenRect(whole, &r));
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 800, 600}));
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_FALSE(EmuWindowScreenRect(reinterpret_cast<HWND>(uintptr_t{0x4}), &r));
}

TEST_F(WindowModelTest, DesktopIs640By480UntilTheScreenTellsItsSize) {
    RECT r{};
    // The fixture has set 0 by 0, which counts as not told yet and gives the default.
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 640, 480}));
    SetDesktopSize(1024, 768);
    ResetUser(); // the size is the display's: it stays
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &r));
    EXPECT_EQ(r.right, 1024);
    EXPECT_EQ(r.bottom, 768);
}

TEST_F(WindowModelTest, SetWindowPosMovesWithoutClampingAndKeepsTheSizeOnRequest) {
    HWND w = CreateEmuWindow(nullptr, RECT{10, 10, 310, 210}, nullptr);
    // The cases run in order on one window, so each starts from the rectangle the one before left.
    // The first ignores 1 by 1 and keeps 300 by 200, giving right -50 + 300 = 250 and bottom 700 +
    // 200 = 900. The last keeps the 20 by 10 set by the third, giving 1020 and 2010.
    struct Case {
        int x, y, cx, cy;
        UINT flags;
        RECT expected;
    } cases[] = {
        {-50, 700, 1, 1, SWP_NOSIZE | SWP_NOZORDER, {-50, 700, 250, 900}},
        {5, 6, 40, 30, SWP_NOZORDER, {5, 6, 45, 36}},
        {99, 99, 20, 10, SWP_NOMOVE, {5, 6, 25, 16}},
        {1000, 2000, 0, 0, SWP_NOSIZE, {1000, 2000, 1020, 2010}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetWindowPos(w, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << "flags " << c.flags;
    }
}

TEST_F(WindowModelTest, TextGoesThroughTheWindowProcedure) {
    HWND w = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, LoggingProc);
    ASSERT_TRUE(SetWindowTextA(w, "Links to the WWW"));
    // Room for seven characters and the terminator; the returned count leaves the terminator out.
    char buffer[8];
    EXPECT_EQ(GetWindowTextA(w, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Links t");
    // The stored text is still whole: only the copy was cut to the buffer.
    EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), 16);
    SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abc"));
    char whole[32];
    EXPECT_EQ(GetWindowTextA(w, whole, sizeof whole), 3);
    EXPECT_STREQ(whole, "abc");
    // One came from SetWindowTextA and one was sent directly, so both ways reach the procedure.
    EXPECT_EQ(LoggedOnly(WM_SETTEXT).size(), 2u);

    // A procedure that keeps the text messages to itself keeps the text unchanged, as on Windows.
    HWND silent = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, SilentProc);
    EXPECT_FALSE(SetWindowTextA(silent, "lost"));
    EXPECT_EQ(GetWindowTextA(silent, whole, sizeof whole), 0);
    // The buffer still held "abc" from the read above, so it must be terminated even when the
    // procedure writes nothing.
    EXPECT_STREQ(whole, "");
}

TEST_F(WindowModelTest, EnableWindowReportsThePreviousStateAndSendsEnableOnChange) {
    HWND w = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, LoggingProc);
    EXPECT_TRUE(IsWindowEnabled(w));
    // The result tells whether the window was disabled before the call, not whether the call
    // worked: FALSE here because it was enabled.
    EXPECT_FALSE(EnableWindow(w, FALSE));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(EnableWindow(w, FALSE));
    EXPECT_TRUE(EnableWindow(w, TRUE));
    EXPECT_TRUE(IsWindowEnabled(w));
    // Three calls but two messages: disabling a window that is already disabled sends nothing.
    const std::vector<LoggedMessage> expected{{w, WM_ENABLE, FALSE}, {w, WM_ENABLE, TRUE}};
    EXPECT_EQ(LoggedOnly(WM_ENABLE), expected);
}

TEST_F(WindowModelTest, InternalCreationKeepsClassIdStyleAndExtension) {
    auto extra = std::make_shared<int>(42);
    HWND dialog = CreateEmuWindow(nullptr, RECT{0, 0, 300, 200}, nullptr);
    WindowCreateParams params;
    params.parent = dialog;
    params.rect = RECT{5, 5, 50, 20};
    params.className = "Edit";
    params.text = "7";
    params.style = WS_CHILD | WS_VISIBLE | WS_DISABLED;
    params.id = 1022;
    params.extra = extra;
    HWND edit = CreateWindowInternal(params);
    // Drops the reference held by params, leaving the test and the window as owners, so that the
    // count at the end speaks for the window alone.
    params.extra.reset();
    ASSERT_NE(edit, nullptr);
    EmuWindow* w = WindowFromHandle(edit);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->className, "Edit");
    EXPECT_EQ(w->text, "7");
    EXPECT_FALSE(IsWindowEnabled(edit));
    // This also needs the dialog to be visible, which a window made by CreateEmuWindow is from the
    // start.
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_EQ(*std::static_pointer_cast<int>(w->extra), 42);
    EXPECT_EQ(ChildWindowById(dialog, 1022), edit);
    EXPECT_EQ(ChildWindowById(dialog, 1), nullptr);
    // Only the parent is destroyed; the edit goes with it and releases its extension.
    DestroyWindow(dialog);
    EXPECT_EQ(extra.use_count(), 1); // the window let its extension go
}

TEST_F(WindowModelTest, PostedMessagesWaitForTheHostAndSkipDestroyedWindows) {
    HWND a = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, LoggingProc);
    HWND b = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, LoggingProc);
    MessageLog().clear();
    EXPECT_TRUE(PostMessageA(a, WM_USER, 1, 0));
    EXPECT_TRUE(PostMessageA(b, WM_USER, 2, 0));
    EXPECT_TRUE(PostMessageA(a, WM_USER, 3, 0));
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(uintptr_t{0x4}), WM_USER, 4, 0));
    // Posting only queues: no procedure runs before DispatchPostedMessages.
    EXPECT_TRUE(MessageLog().empty());
    DestroyWindow(b);
    // Removes the WM_DESTROY that b has just logged.
    MessageLog().clear();
    // Of the three queued messages the one for b is dropped and not counted; those for a keep
    // their order.
    EXPECT_EQ(DispatchPostedMessages(), 2);
    const std::vector<LoggedMessage> expected{{a, WM_USER, 1}, {a, WM_USER, 3}};
    EXPECT_EQ(MessageLog(), expected);
    EXPECT_EQ(PostedMessageCount(), 0);
}

TEST_F(WindowModelTest, CloseDestroysAWindowThatLeavesItToTheDefault) {
    HWND w = CreateEmuWindow(nullptr, RECT{0, 0, 10, 10}, LoggingProc);
    // LoggingProc passes WM_CLOSE on to DefWindowProcA, and it is that default which destroys the
    // window.
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

namespace {
// An extension that looks at the window table when it is let go, as a control's state may.
struct LookingExtension {
    // The answer goes out through a pointer because the extension is gone when the test looks; the
    // flag must outlive it.
    HWND other;
    bool* sawOther;
    ~LookingExtension() { *sawOther = IsWindow(other) != FALSE; }
};
} // namespace

TEST_F(WindowModelTest, ExtensionsMayUseTheTableWhileTheyAreFreed) {
    HWND keeper = CreateEmuWindow(nullptr, RECT{0, 0, 1, 1}, nullptr);
    bool sawKeeper = false;
    WindowCreateParams params;
    params.extra = std::make_shared<LookingExtension>(LookingExtension{keeper, &sawKeeper});
    HWND w = CreateWindowInternal(params);
    params.extra.reset();
    DestroyWindow(w);
    EXPECT_TRUE(sawKeeper);

    bool sawAfterReset = true;
    params.extra = std::make_shared<LookingExtension>(LookingExtension{keeper, &sawAfterReset});
    CreateWindowInternal(params);
    // Leaves the window as the last owner, so ResetUser is what frees the extension.
    params.extra.reset();
    ResetUser();
    EXPECT_FALSE(sawAfterReset); // freed after the table was emptied
}

TEST_F(WindowModelTest, AChildIsVisibleOnlyWhileItsParentIs) {
    WindowCreateParams params;
    params.rect = RECT{0, 0, 100, 100};
    HWND hidden = CreateWindowInternal(params); // no WS_VISIBLE
    params.parent = hidden;
    params.style = WS_CHILD | WS_VISIBLE;
    HWND child = CreateWindowInternal(params);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(IsWindowVisible(child));
    // ShowWindow answers with the earlier visibility, hence FALSE when showing and TRUE when
    // hiding.
    EXPECT_FALSE(ShowWindow(hidden, SW_SHOW));
    // The child had WS_VISIBLE all along; showing its parent is enough, with no call on the child
    // itself.
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(hidden, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
}
