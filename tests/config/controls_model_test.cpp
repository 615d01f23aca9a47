// The emulated dialogs and controls that the setup dialog runs on, seen through the Win32 calls.
#include "config_fixture.h"
#include "platform/emu/user/window_model.h"

using namespace vorla::emu;

namespace {

// Collects what the dialog procedure below receives, in order of arrival, and lets a test choose
// how that procedure treats initialisation.
struct Recorder {
    std::vector<std::pair<UINT, WPARAM>> messages;
    // When set, the dialog is ended with result 7 from within WM_INITDIALOG.
    bool endInInit = false;
};
// A global, because the dialog procedure is a plain function that cannot capture a test's state.
// SetUp replaces it, so nothing carries over between tests.
Recorder Recorded;

// Keeps only the three message kinds the tests compare, so that other window messages do not
// disturb the exact lists. Commands are recorded but not acted on: IDOK and IDCANCEL leave the
// dialog open, which lets a test press Return and Escape one after the other.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_INITDIALOG)
        Recorded.messages.emplace_back(message, wParam);
    if (message == WM_INITDIALOG && Recorded.endInInit) EndDialog(dialog, 7);
    return message == WM_INITDIALOG ? 1 : 0;
}

// Runs the setup template with the recording procedure in place of the real one, so the tests see
// the controls' own behaviour, starting from an empty preset list.
class ControlsModelTest : public ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // Must come before the dialog is created: WM_INITDIALOG arrives during creation and
        // becomes the first recorded message, which the click test skips and counts on.
        Recorded = Recorder{};
        dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_SETUP), nullptr, RecordingProc, 0);
        ASSERT_NE(dialog_, nullptr);
        combo_ = GetDlgItem(dialog_, IDC_PRESET_LIST);
    }
    // Answers the index the new item took in the sorted list.
    LRESULT Add(const char* text) {
        return SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // Matches the start of an item's text. The search begins behind the item start, so -1 begins
    // at the top.
    LRESULT Find(WPARAM start, const char* text) {
        return SendMessageA(combo_, CB_FINDSTRING, start, reinterpret_cast<LPARAM>(text));
    }
    HWND dialog_ = nullptr;
    HWND combo_ = nullptr;
};

} // namespace

// The edits build on one another, so their order matters. After the four additions the list is
// Alpha, beta, BETA, gamma, and the later indices refer to that state.
TEST_F(ControlsModelTest, TheSortedComboBoxInsertsFindsAndDeletesIgnoringCase) {
    EXPECT_EQ(Add("beta"), 0);
    EXPECT_EQ(Add("Alpha"), 0);
    EXPECT_EQ(Add("gamma"), 2);
    EXPECT_EQ(Add("BETA"), 2) << "an equal text goes behind the one already there";
    EXPECT_EQ(Items(dialog_), (std::vector<std::string>{"Alpha", "beta", "BETA", "gamma"}));

    EXPECT_EQ(Find(static_cast<WPARAM>(-1), "B"), 1);
    EXPECT_EQ(Find(1, "b"), 2) << "the search starts behind the given item";
    EXPECT_EQ(Find(2, "b"), 1) << "and wraps around";
    EXPECT_EQ(Find(static_cast<WPARAM>(-1), "delta"), CB_ERR);

    EXPECT_EQ(SendMessageA(combo_, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(Text(dialog_, IDC_PRESET_LIST), "BETA") << "the chosen item's text goes into the edit field";
    Add("aardvark"); // inserted before the selection, which stays on its item
    // "aardvark" takes index 0 and pushes BETA from 2 to 3.
    EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 3);
    // CB_DELETESTRING answers the number of items left, here 4 of 5. Removing index 0 moves the
    // selection back to 2, still on BETA.
    EXPECT_EQ(SendMessageA(combo_, CB_DELETESTRING, 0, 0), 4);
    EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(combo_, CB_DELETESTRING, 2, 0), 3);
    EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), CB_ERR) << "the selected item is gone";
    EXPECT_EQ(SendMessageA(combo_, CB_DELETESTRING, 3, 0), CB_ERR);
    char text[16] = "unchanged";
    EXPECT_EQ(SendMessageA(combo_, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(text)), CB_ERR);
    EXPECT_EQ(SendMessageA(combo_, CB_GETLBTEXTLEN, 1, 0), 4);
    // Selecting -1 clears the selection and the edit field; CB_ERR is the normal answer to that
    // and not a failure.
    EXPECT_EQ(SendMessageA(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(Text(dialog_, IDC_PRESET_LIST), "");
}

// A long list given in any order (thousands of items, so that it spans many of the list's blocks)
// ends sorted, each addition answering the index it took, and deletions anywhere keep the order.
TEST_F(ControlsModelTest, ALongSortedListTakesItemsInAnyOrder) {
    std::vector<std::string> texts;
    // 7919 shares no factor with 3000, so every number from 0 to 2999 comes up exactly once: 0,
    // 1919, 838 and so on.
    for (int i = 0; i < 3000; ++i) texts.push_back("item " + std::to_string((i * 7919) % 3000)); // a shuffle
    texts.push_back("ITEM 5"); // equal to "item 5", so behind it
    std::vector<std::string> expected;
    for (const std::string& t : texts) {
        // The expected list is a plain model kept beside the combo box. upper_bound gives the
        // place behind all equal texts, which is the rule the control follows for "ITEM 5". The
        // order is by characters, not by number, so "item 10" stands before "item 2".
        const auto at = std::upper_bound(expected.begin(), expected.end(), t,
                                         [](const std::string& a, const std::string& b) {
                                             return std::lexicographical_compare(
                                                 a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                                                     // The cast is needed because tolower is undefined
                                                     // for negative values other than EOF, which a plain
                                                     // char can hold.
                                                     return std::tolower(static_cast<unsigned char>(x)) <
                                                            std::tolower(static_cast<unsigned char>(y));
                                                 });
                                         });
        // The index has to be compared before the insert below, which invalidates the iterator.
        ASSERT_EQ(Add(t.c_str()), at - expected.begin()) << t;
        expected.insert(at, t);
    }
    EXPECT_EQ(Items(dialog_), expected);
    // Each index refers to the list as the earlier deletions left it, so 1234 twice removes two
    // neighbouring items. The answer is the count after deletion, hence the size minus one before
    // the model is shortened.
    for (int index : {2500, 0, 1234, 1234, 511, 512, 1023}) {
        ASSERT_EQ(SendMessageA(combo_, CB_DELETESTRING, static_cast<WPARAM>(index), 0),
                  static_cast<LRESULT>(expected.size() - 1));
        expected.erase(expected.begin() + index);
    }
    EXPECT_EQ(Items(dialog_), expected);
    // The control searches by prefix and std::find by the whole text. They agree here because no
    // other item begins with "item 2999".
    EXPECT_EQ(Find(static_cast<WPARAM>(-1), "item 2999"),
              std::find(expected.begin(), expected.end(), "item 2999") - expected.begin());
}

// Follows one position through its clamps: 0 is lifted to 10 by the range 10 to 20, 99 becomes 20,
// -5 becomes 10, and 15 drops to 12 when the range shrinks to 0 to 12. A range whose minimum
// exceeds its maximum is refused.
TEST_F(ControlsModelTest, ScrollBarsHoldTheirPositionWithinTheRange) {
    HWND bar = GetDlgItem(dialog_, IDC_DELAY_SLIDER);
    int min = -1, max = -1;
    ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &min, &max));
    EXPECT_EQ(min, 0) << "a new scroll bar control has an empty range";
    EXPECT_EQ(max, 0);
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 10, 20, FALSE));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 99, TRUE), 10) << "the previous position";
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
    SetScrollPos(bar, SB_CTL, -5, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    SetScrollPos(bar, SB_CTL, 15, TRUE);
    SetScrollRange(bar, SB_CTL, 0, 12, FALSE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 12) << "a narrower range moves the position into it";
    EXPECT_FALSE(SetScrollRange(bar, SB_CTL, 5, 4, FALSE));
    EXPECT_EQ(GetScrollPos(GetDlgItem(dialog_, IDOK), SB_CTL), 0) << "a button is no scroll bar";
}

TEST_F(ControlsModelTest, NumbersTextsAndChecksOfDialogItems) {
    // The last argument chooses how the same 32 bits are written: unsigned gives 4294967295,
    // signed gives -1.
    SetDlgItemInt(dialog_, IDC_NUMPTS_BOX, static_cast<UINT>(-1), FALSE);
    EXPECT_EQ(Text(dialog_, IDC_NUMPTS_BOX), "4294967295");
    SetDlgItemInt(dialog_, IDC_NUMPTS_BOX, static_cast<UINT>(-1), TRUE);
    EXPECT_EQ(Text(dialog_, IDC_NUMPTS_BOX), "-1");
    BOOL translated = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog_, IDC_NUMPTS_BOX, &translated, TRUE)), -1);
    EXPECT_TRUE(translated);
    // The box still holds "-1", which is no unsigned number, so the conversion reports failure.
    GetDlgItemInt(dialog_, IDC_NUMPTS_BOX, &translated, FALSE);
    EXPECT_FALSE(translated);

    CheckDlgButton(dialog_, IDOK, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, IDOK), BST_UNCHECKED) << "push buttons hold no check";
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 4242), 0u);
    EXPECT_EQ(GetDlgItemTextA(dialog_, 4242, nullptr, 0), 0u);
}

TEST_F(ControlsModelTest, ClicksCheckBoxesAndRadioButtonsBeforeTheCommand) {
    ClickButton(dialog_, IDC_SHIFTED);
    EXPECT_TRUE(Checked(dialog_, IDC_SHIFTED));
    ClickButton(dialog_, IDC_SHIFTED);
    EXPECT_FALSE(Checked(dialog_, IDC_SHIFTED));
    CheckDlgButton(dialog_, IDC_SHIFTED, BST_CHECKED);
    for (int id : {IDC_RAMP, IDC_COARSE, IDC_RANDOM}) {
        ClickButton(dialog_, id);
        EXPECT_EQ(Effects(dialog_),
                  (std::vector<bool>{id == IDC_RAMP, false, false, id == IDC_COARSE, id == IDC_RANDOM}));
    }
    EXPECT_TRUE(Checked(dialog_, IDC_SHIFTED)) << "a check box in the group is not a radio button";
    // Skips the WM_INITDIALOG recorded during SetUp. Two clicks on the check box and three on
    // radio buttons leave five commands; CheckDlgButton changes the state without sending one.
    std::vector<std::pair<UINT, WPARAM>> commands(Recorded.messages.begin() + 1, Recorded.messages.end());
    EXPECT_EQ(commands.size(), 5u);
    // The id alone is the whole wParam, because the click code in the high word is 0.
    EXPECT_EQ(commands.back(),
              std::make_pair(static_cast<UINT>(WM_COMMAND), static_cast<WPARAM>(IDC_RANDOM)));

    // A disabled control takes no input.
    EnableWindow(GetDlgItem(dialog_, IDC_RANDOM), FALSE);
    EXPECT_FALSE(ClickButton(dialog_, IDC_RANDOM));
    EXPECT_FALSE(ScrollBarAction(dialog_, 9999, SB_LINELEFT));
    // One initialisation and five commands: neither the disabled button nor the missing control
    // added a message.
    EXPECT_EQ(Recorded.messages.size(), 6u);
}

TEST_F(ControlsModelTest, UserActionsSendTheSystemsMessages) {
    // Drops the WM_INITDIALOG from SetUp, so that the list below can be compared as a whole.
    Recorded.messages.clear();
    ScrollBarAction(dialog_, IDC_TYPE_SLIDER, SB_THUMBPOSITION, 300);
    TypeComboText(dialog_, IDC_PRESET_LIST, "abc");
    Add("x");
    // Item 0 is the "x" just added, the only one in the list. Choosing it replaces the typed
    // "abc", while adding it sent no message.
    ChooseComboItem(dialog_, IDC_PRESET_LIST, 0);
    PressReturn(dialog_);
    PressReturn(dialog_, IDC_WWW);
    PressReturn(dialog_, IDC_SHIFTED); // not a push button: the default button
    PressEscape(dialog_);
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 300)},
        {WM_COMMAND, MAKEWPARAM(IDC_PRESET_LIST, CBN_EDITUPDATE)},
        {WM_COMMAND, MAKEWPARAM(IDC_PRESET_LIST, CBN_EDITCHANGE)},
        {WM_COMMAND, MAKEWPARAM(IDC_PRESET_LIST, CBN_SELCHANGE)},
        {WM_COMMAND, IDOK},
        {WM_COMMAND, IDC_WWW},
        {WM_COMMAND, IDOK},
        {WM_COMMAND, IDCANCEL},
    };
    EXPECT_EQ(Recorded.messages, expected);
    EXPECT_EQ(Text(dialog_, IDC_PRESET_LIST), "x");
    EXPECT_EQ(DefaultButtonId(dialog_), IDOK);
}

TEST_F(ControlsModelTest, ModalDialogsRunTheirLoopAndReportFailures) {
    // No modal loop has been set yet in this test, so this call has to come before SetModalLoop.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_SETUP), nullptr, RecordingProc, 0), -1)
        << "without a loop the dialog cannot run";
    EXPECT_EQ(DialogBoxParamA(nullptr, "NO SUCH DIALOG", nullptr, RecordingProc, 0), -1);
    int loops = 0;
    SetModalLoop([&](HWND d) {
        ++loops;
        EndDialog(d, 42);
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_SETUP), dialog_, RecordingProc, 0), 42);
    // Stays set for the dialog below, which ends with 7 during initialisation, so the loop count
    // remains 1.
    Recorded.endInInit = true;
    EXPECT_EQ(DialogBoxParamA(nullptr, "wwwlinks", nullptr, RecordingProc, 0), 7);
    EXPECT_EQ(loops, 1) << "a dialog ended while it initialises never reaches the loop";
    // Every modal dialog is gone again; only the modeless one of the fixture remains.
    int dialogs = 0;
    // A top-level window counts as a dialog when it has a template. This also covers the first
    // call, whose dialog failed for want of a loop.
    for (HWND w : ChildWindows(GetDesktopWindow())) dialogs += DialogTemplateOf(w) != nullptr;
    EXPECT_EQ(dialogs, 1);
}

TEST_F(ControlsModelTest, DialogUnitsFollowTheFontsBaseUnits) {
    RECT r = DialogUnitsToPixels(34, 32, 289, 187);
    // With base units 6 x 13 the left edge is 34 * 6 / 4 = 51 and the top 32 * 13 / 8 = 52. The
    // width 433.5 rounds to 434 and the height 303.875 to 304, giving 485 and 356 as right and
    // bottom.
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({51, 52, 485, 356}));
    SetDialogBaseUnits(8, 16);
    r = DialogUnitsToPixels(1, 1, 4, 8);
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({2, 2, 10, 18}));
    RECT ok{};
    GetWindowRect(GetDlgItem(dialog_, IDOK), &ok);
    RECT frame{};
    GetWindowRect(dialog_, &frame);
    // The dialog was laid out in SetUp, before the base units changed, so the old 6 still applies:
    // 239 * 6 / 4 = 358.5. At 8 it would be 478.
    EXPECT_EQ(ok.left - frame.left, 359) << "239 units at 6 pixels per 4 units, rounded";
}
