// The setup dialog driven through the emulated dialogs and controls, as a user would.
#include "config_fixture.h"
#include "resources/resources.h"

#include <string>
#include <tuple>
#include <utility>

using namespace vorla::emu;

namespace {

// The order matters: it is the order in which OK writes the keys, and the expected values of the
// test for that are matched to it by index.
const char* const SettingKeys[] = {"NumPts", "Density", "Type",        "Delay",
                                   "Effect", "Tweak",   "PWProtected", "Shifted"};

} // namespace

using SetupDialogTest = ConfigTest;

// With no file, the dialog shows the defaults in sliders and boxes alike, and Random is the
// checked effect. The preset list is filled but nothing is selected, so its text is empty and
// CB_GETCURSEL gives CB_ERR.
TEST_F(SetupDialogTest, OpensWithTheDefaultsWhenTheFileHasNoSettings) {
    HWND d = OpenSetupDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Sliders(d), (std::vector<int>{2, 27, 4, 20, 5}));
    EXPECT_EQ(Boxes(d), (std::vector<std::string>{"2", "27", "4", "20", "5"}));
    EXPECT_EQ(Effects(d), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_FALSE(Checked(d, IDC_SHIFTED));
    EXPECT_FALSE(Checked(d, IDC_PASSWORD_PROTECTED));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_SET_PASSWORD)));
    EXPECT_EQ(Items(d), SortedBuiltIns);
    EXPECT_EQ(Text(d, IDC_PRESET_LIST), "");
    EXPECT_EQ(SendDlgItemMessageA(d, IDC_PRESET_LIST, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(Text(d, IDC_DISPLAY_NOTE),
              "All screen saver features are fully functional in this video mode.");
    EXPECT_FALSE(fs::exists(SettingsFile())) << "opening writes nothing";
}

// On opening, a slider is held in its range while its box still shows the number from the file:
// NumPts 9 puts the slider at 4 and 9 in the box. The two agree only after a slider event, and OK
// stores the slider's position, so 4 replaces 9 in the file.
TEST_F(SetupDialogTest, FileValuesOutsideTheRangesStandAtTheEndsAndOkStoresTheSliders) {
    WriteKey("NumPts", "9");
    WriteKey("Density", "0");
    // This is 32 one bits, which is -1 as a signed number. That is why the slider stands at its
    // low end, 0, and not at 1000, while the box shows the unsigned form.
    WriteKey("Delay", "4294967295");
    WriteKey("Tweak", "65541"); // held as 5
    // No effect has this number, so no button is checked, which is the case that OK has to turn
    // into Random further down.
    WriteKey("Effect", "7");
    WriteKey("PWProtected", "1");
    HWND d = OpenSetupDialog();
    EXPECT_EQ(Sliders(d), (std::vector<int>{4, 1, 4, 0, 5}));
    EXPECT_EQ(Boxes(d), (std::vector<std::string>{"9", "0", "4", "4294967295", "5"}));
    EXPECT_EQ(Effects(d), (std::vector<bool>{false, false, false, false, false}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_SET_PASSWORD)));

    // The first slider event shows every slider's own position.
    ScrollBarAction(d, IDC_TYPE_SLIDER, SB_ENDSCROLL);
    // SB_ENDSCROLL moves nothing, and it was sent for the Type slider, yet the NumPts, Density and
    // Delay boxes changed too. Any slider event rewrites all five boxes.
    EXPECT_EQ(Boxes(d), (std::vector<std::string>{"4", "1", "4", "0", "5"}));

    ClickButton(d, IDOK);
    INT_PTR result = 0;
    ASSERT_TRUE(DialogEnded(d, &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadKey("NumPts"), "4");
    EXPECT_EQ(ReadKey("Density"), "1");
    EXPECT_EQ(ReadKey("Delay"), "0");
    EXPECT_EQ(ReadKey("Effect"), "4") << "no effect button checked stores Random";
    EXPECT_EQ(ReadKey("PWProtected"), "1");
}

// Line and page codes both move by one, so 27 becomes 26 or 28. SB_THUMBTRACK, SB_ENDSCROLL and
// the unknown code 9 leave the position alone. Moves past an end are held there: NumPts stays at 2
// on a step left and stops at 4 when 60000 is asked for.
TEST_F(SetupDialogTest, ScrollCodesMoveTheSliderAndRefreshEveryBox) {
    struct Case {
        int slider;
        int code;
        // Matters only to the thumb codes. The 50 in the rows for SB_ENDSCROLL and code 9 is there
        // to show that it is ignored.
        int thumb;
        int expected;
    };
    // Starting from the defaults 2, 27, 4, 20 and 5, with Tweak at 1000 where a case says so.
    const Case cases[] = {
        {IDC_DENSITY_SLIDER, SB_LINELEFT, 0, 26},
        {IDC_DENSITY_SLIDER, SB_LINERIGHT, 0, 28},
        {IDC_DENSITY_SLIDER, SB_PAGELEFT, 0, 26},
        {IDC_DENSITY_SLIDER, SB_PAGERIGHT, 0, 28},
        {IDC_DENSITY_SLIDER, SB_THUMBPOSITION, 77, 77},
        {IDC_DENSITY_SLIDER, SB_THUMBTRACK, 77, 27},
        {IDC_DELAY_SLIDER, SB_LEFT, 0, 0},
        {IDC_DELAY_SLIDER, SB_RIGHT, 0, 1000},
        {IDC_DENSITY_SLIDER, SB_ENDSCROLL, 50, 27},
        {IDC_DENSITY_SLIDER, 9, 50, 27},
        {IDC_NUMPTS_SLIDER, SB_LINELEFT, 0, 2},
        {IDC_NUMPTS_SLIDER, SB_THUMBPOSITION, 60000, 4},
        {IDC_TYPE_SLIDER, SB_THUMBPOSITION, 6, 6},
        {IDC_TWEAK_SLIDER, SB_LINERIGHT, 0, 1000},
    };
    for (const Case& c : cases) {
        // Drops the dialog of the previous case, and the next line drops its file, so every case
        // opens a new dialog with the defaults.
        ResetUser();
        fs::remove(SettingsFile());
        // The default of 5 is far from the upper end. The key has to be written before the dialog
        // opens, because the settings are read at that moment.
        if (c.slider == IDC_TWEAK_SLIDER) WriteKey("Tweak", "1000");
        HWND d = OpenSetupDialog();
        ScrollBarAction(d, c.slider, c.code, c.thumb);
        EXPECT_EQ(Pos(d, c.slider), c.expected) << "slider " << c.slider << " code " << c.code;
        std::vector<std::string> boxes;
        // The expected texts are made from the sliders' own positions, so this checks all five
        // boxes after each code and not just the one whose slider moved.
        for (int pos : Sliders(d)) boxes.push_back(std::to_string(pos));
        EXPECT_EQ(Boxes(d), boxes) << "slider " << c.slider << " code " << c.code;
    }
}

TEST_F(SetupDialogTest, OkWritesTheEightKeysInOrderAsUnsignedDecimal) {
    HWND d = OpenSetupDialog();
    MoveSlider(d, IDC_NUMPTS_SLIDER, 3);
    MoveSlider(d, IDC_DENSITY_SLIDER, 100);
    MoveSlider(d, IDC_TYPE_SLIDER, 0);
    MoveSlider(d, IDC_DELAY_SLIDER, 1000);
    MoveSlider(d, IDC_TWEAK_SLIDER, 999);
    ClickButton(d, IDC_FADE);
    ClickButton(d, IDC_SHIFTED);
    ClickButton(d, IDC_PASSWORD_PROTECTED);
    // The button's state is set from the stored PWProtected when the dialog opens. Clicking the
    // check box afterwards changes only what OK will store.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_SET_PASSWORD))) << "the flag does not enable the button";
    // Random was checked at the start, so the click on Fade must also have cleared it.
    EXPECT_EQ(Effects(d), (std::vector<bool>{false, true, false, false, false}));

    ClickButton(d, IDOK);
    INT_PTR result = 0;
    ASSERT_TRUE(DialogEnded(d, &result));
    EXPECT_EQ(result, 1);
    // Matched by index to SettingKeys. The fifth value, 1, is the number of Fade, and the last two
    // are the check boxes clicked above.
    const std::string expected[] = {"3", "100", "0", "1000", "1", "999", "1", "1"};
    std::string file = ReadBytes(SettingsFile());
    size_t previous = 0;
    for (size_t i = 0; i < std::size(SettingKeys); ++i) {
        EXPECT_EQ(ReadKey(SettingKeys[i]), expected[i]) << SettingKeys[i];
        // Gives the key's offset in the raw file. Offsets that rise from key to key prove the
        // order of the lines, which reading the values back could not show.
        size_t at = file.find(std::string(SettingKeys[i]) + "=");
        ASSERT_NE(at, std::string::npos) << SettingKeys[i];
        EXPECT_GE(at, previous) << SettingKeys[i] << " written in order";
        previous = at;
    }
}

TEST_F(SetupDialogTest, CancelEndsWithZeroAndWritesNoSettingButKeepsASavedPreset) {
    // The function given here plays the user: DialogBoxParamA runs it on the new dialog and
    // returns once the dialog has ended. It has to be set before that call.
    SetModalLoop([](HWND d) {
        TypeComboText(d, IDC_PRESET_LIST, "Kept");
        ClickButton(d, IDC_SAVE_PRESET);
        MoveSlider(d, IDC_DENSITY_SLIDER, 90);
        PressEscape(d);
    });
    EXPECT_EQ(
        DialogBoxParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr, ScreenSaverConfigureDialog, 0),
        0);
    for (const char* key : SettingKeys) EXPECT_EQ(ReadKey(key), "<none>") << key;
    // The numbers are NumPts, Density, Type, Delay, Tweak, Shifted and Effect. Density is 27 and
    // not 90 because the slider was moved after the save. The preset is written at once, so
    // cancelling does not take it back.
    EXPECT_EQ(ReadKey("SAVED_4"), "Kept ..... [2,27,4,20,5,0,4]");
}

// Return acts as OK, with result 1 and the defaults written. The close box acts as Cancel, with
// result 0 and no file.
TEST_F(SetupDialogTest, ReturnAndTheCloseBoxEndTheDialog) {
    SetModalLoop([](HWND d) { PressReturn(d); });
    EXPECT_EQ(
        DialogBoxParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr, ScreenSaverConfigureDialog, 0),
        1);
    EXPECT_EQ(ReadKey("NumPts"), "2");

    // Return has just written this file. If it stayed, the last check could not tell whether
    // closing the dialog wrote one.
    fs::remove(SettingsFile());
    SetModalLoop([](HWND d) { SendMessageA(d, WM_CLOSE, 0, 0); });
    EXPECT_EQ(
        DialogBoxParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr, ScreenSaverConfigureDialog, 0),
        0);
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(SetupDialogTest, OnlyTheSelectionChangeOfTheListActs) {
    WriteKey("SAVED_0", "Orion ..... [3,5,0,10,1,0,2]");
    HWND d = OpenSetupDialog();
    HWND combo = GetDlgItem(d, IDC_PRESET_LIST);
    // Selecting by message sends no CBN_SELCHANGE, so the controls keep their values until the
    // test sends that code itself.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // Edits, the list opening and closing, and a click code from another id leave the controls alone.
    for (int code : {CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SETFOCUS, CBN_KILLFOCUS})
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PRESET_LIST, code), reinterpret_cast<LPARAM>(combo));
    // The low word names OK, but the high word holds 5 and not BN_CLICKED, which is 0. The id
    // alone must not end the dialog.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, 5), 0);
    EXPECT_EQ(Sliders(d), (std::vector<int>{2, 27, 4, 20, 5}));
    EXPECT_FALSE(DialogEnded(d));
    // The selection-change code applies the selected preset, whichever id comes with it.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(12345, CBN_SELCHANGE), 0);
    // These are the first five numbers of the Orion preset. The message carried an unrelated id
    // and no control handle, so the dialog acts on the code alone and asks the list itself for the
    // selection.
    EXPECT_EQ(Sliders(d), (std::vector<int>{3, 5, 0, 10, 1}));
}

TEST_F(SetupDialogTest, WwwOpensTheLinksDialogAndTheSetupDialogStaysOpen) {
    HWND setup = OpenSetupDialog();
    std::string caption;
    RECT rect{};
    // Runs while the click on IDC_WWW below is still being handled, so the locals it captures by
    // reference are alive and filled when ClickButton returns. The owner's disabled state can only
    // be seen in here, as it is enabled again afterwards.
    SetModalLoop([&](HWND links) {
        char text[64] = {};
        GetWindowTextA(links, text, sizeof text);
        caption = text;
        GetWindowRect(links, &rect);
        EXPECT_FALSE(IsWindowEnabled(setup)) << "the owner is disabled while the links dialog is open";
        ClickButton(links, IDCANCEL);
    });
    ClickButton(setup, IDC_WWW);
    EXPECT_EQ(caption, "Links to the WWW");
    EXPECT_FALSE(DialogEnded(setup));
    EXPECT_TRUE(IsWindowEnabled(setup));
    // 211 x 127 dialog units are 317 x 206 pixels, centred on the 640 x 480 screen.
    EXPECT_EQ(rect.left, 161);
    // (480 - 206) / 2 is 137. Across, (640 - 317) / 2 is 161.5, which is cut to 161.
    EXPECT_EQ(rect.top, 137);
    EXPECT_EQ(rect.right - rect.left, 317);
    EXPECT_EQ(rect.bottom - rect.top, 206);
}

// The settings table's labels, which the command line's help and xscreensaver's page show, are the
// names the setup dialog gives the settings: the label beside each slider, the check boxes' texts.
TEST(SettingLabels, AreTheSetupDialogsNames) {
    // Reads the dialog's template and opens no window, so this test needs none of the fixture's
    // setup.
    const vorla::resources::DialogTemplate* dialog = vorla::resources::FindDialog(MAKEINTRESOURCE(IDD_SETUP));
    ASSERT_NE(dialog, nullptr);
    // Returns a pointer into the template, or null when no control has the id. The callers assert
    // that it is not null before they use it.
    auto control = [dialog](int id) -> const vorla::resources::ControlTemplate* {
        for (const auto& c : dialog->controls)
            if (c.id == id) return &c;
        return nullptr;
    };
    // An ampersand in a control's text marks its accelerator key and is not part of the name, so
    // it is removed before the comparison.
    auto withoutAccelerator = [](std::string text) {
        std::erase(text, '&');
        return text;
    };
    for (const SettingSlider& row : SettingSliders) {
        const vorla::resources::ControlTemplate* slider = control(row.slider);
        ASSERT_NE(slider, nullptr);
        // Nothing in the template ties a label to its slider, so it is found by place: a STATIC
        // control to the left whose top is at most one unit higher or lower. For a slider at y 50
        // that means 49 to 51. If several fit, the last one counts; if none does, the label stays
        // empty and the comparison fails.
        std::string label;
        for (const auto& c : dialog->controls)
            if (std::string(c.className) == "STATIC" && c.x < slider->x && c.y >= slider->y - 1 &&
                c.y <= slider->y + 1)
                label = c.text;
        EXPECT_EQ(label, Setting(row.setting).label) << row.slider;
    }
    for (const auto& [id, setting] : {std::pair{IDC_SHIFTED, SettingId::Shifted},
                                      std::pair{IDC_PASSWORD_PROTECTED, SettingId::PWProtected}}) {
        ASSERT_NE(control(id), nullptr);
        // A check box carries its own text, so no search by position is needed here.
        EXPECT_EQ(withoutAccelerator(control(id)->text), Setting(setting).label) << id;
    }
}
