// The preset list: built-ins, saving, deleting, storing and reading back, and applying a text.
#include "config_fixture.h"

#include <regex>
#include <set>

using namespace vorla::emu;

using PresetListTest = ConfigTest;

// Drives the setup dialog through its combo box, sliders and buttons, then compares the list it
// shows with the SAVED_n keys of the settings file. A preset is one text: a name, then a bracketed
// list of NumPts, Density, Type, Delay, Tweak, Shifted and Effect. A test that opens the dialog
// again calls ResetUser first, and the looping ones also remove the settings file so that no case
// sees another's presets. The last two tests need no dialog: they check the number parser and the
// built-in texts directly.
TEST_F(PresetListTest, SavingMineSortsItIntoTheListAndStoresNineKeys) {
    WriteKey("SAVED_9", "stale");
    WriteKey("SAVED_0", "");
    HWND d = OpenSetupDialog();
    ASSERT_EQ(Items(d), SortedBuiltIns) << "an empty SAVED_0 shows the built-ins";
    TypeComboText(d, IDC_PRESET_LIST, "Mine");
    MoveSlider(d, IDC_NUMPTS_SLIDER, 3);
    MoveSlider(d, IDC_DENSITY_SLIDER, 40);
    MoveSlider(d, IDC_TYPE_SLIDER, 2);
    MoveSlider(d, IDC_DELAY_SLIDER, 100);
    MoveSlider(d, IDC_TWEAK_SLIDER, 7);
    ClickButton(d, IDC_SHIFTED);
    ClickButton(d, IDC_FADE);
    ClickButton(d, IDC_SAVE_PRESET);

    std::vector<std::string> expected = SortedBuiltIns;
    // The numbers follow the moves above: four slider moves and Tweak give 3,40,2,100,7, then
    // Shifted is 1 and Fade is effect 1. Sorting puts the new item at index 4, between the
    // built-ins, not at the end.
    expected.insert(expected.begin() + 4, "Mine ..... [3,40,2,100,7,1,1]");
    EXPECT_EQ(Items(d), expected);
    EXPECT_EQ(Text(d, IDC_PRESET_LIST), "Mine") << "the edit field keeps its text";
    // The edit field holds only "Mine", not the whole item, and no item counts as selected after a
    // save.
    EXPECT_EQ(SendDlgItemMessageA(d, IDC_PRESET_LIST, CB_GETCURSEL, 0, 0), CB_ERR);
    for (int i = 0; i < 9; ++i) {
        std::string key = "SAVED_" + std::to_string(i);
        EXPECT_EQ(ReadKey(key.c_str()), expected[i]) << key;
    }
    // Nine items fill SAVED_0 to SAVED_8, so the stale key right behind them must go; otherwise
    // the next reading would run on into it and show a tenth item.
    EXPECT_EQ(ReadKey("SAVED_9"), "<none>");
    EXPECT_EQ(ReadKey("NumPts"), "<none>") << "saving a preset touches no setting";

    // The next opening reads the same list back.
    ResetUser();
    EXPECT_EQ(Items(OpenSetupDialog()), expected);
}

// SAVED_2 is absent, so reading stops there and SAVED_3 never reaches the list. The two items that
// are read come out sorted, although they were stored as b, then A.
TEST_F(PresetListTest, TheStoredListEndsAtTheFirstMissingKey) {
    WriteKey("SAVED_0", "b ..... [2,27,4,20,5,0,4]");
    WriteKey("SAVED_1", "A ..... [3,27,4,20,5,0,4]");
    WriteKey("SAVED_3", "c ..... [4,27,4,20,5,0,4]");
    HWND d = OpenSetupDialog();
    EXPECT_EQ(Items(d), (std::vector<std::string>{"A ..... [3,27,4,20,5,0,4]", "b ..... [2,27,4,20,5,0,4]"}));
}

TEST_F(PresetListTest, DeleteRemovesTheFirstItemBeginningWithTheTextIgnoringCase) {
    struct Case {
        const char* text;
        std::vector<std::string> removed;
    };
    // "c" fits both Cats Eye and Cockroach, but one click removes just the first in list order.
    // The ORION case shows that the comparison runs past the name into the numbers.
    const Case cases[] = {
        {"c", {"Cats Eye ..... [2,13,2,10,5,1,2]"}},
        {"cOCK", {"Cockroach ..... [2,13,4,20,6,0,0]"}},
        {"ORION ..... [3", {"Orion ..... [3,5,0,10,1,0,2]"}},
        {"Zebra", {}},
        {"", {}}, // an empty text names no preset
    };
    for (const Case& c : cases) {
        ResetUser();
        // Without this the list stored by the previous case would be read, and the expected list,
        // built from the built-ins, would not fit.
        fs::remove(SettingsFile());
        HWND d = OpenSetupDialog();
        TypeAndClick(d, c.text, IDC_DELETE_PRESET);
        std::vector<std::string> expected;
        for (const std::string& item : SortedBuiltIns)
            if (std::find(c.removed.begin(), c.removed.end(), item) == c.removed.end())
                expected.push_back(item);
        EXPECT_EQ(Items(d), expected) << "text '" << c.text << "'";
        // The list is stored even when nothing was removed.
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string key = "SAVED_" + std::to_string(i);
            EXPECT_EQ(ReadKey(key.c_str()), expected[i]) << key;
        }
        // The key after the last item must be absent, as it ends the list: SAVED_7 after a
        // removal, SAVED_8 when all eight built-ins stay.
        EXPECT_EQ(ReadKey(("SAVED_" + std::to_string(expected.size())).c_str()), "<none>");
    }
}

TEST_F(PresetListTest, DeletingEveryItemBringsTheBuiltInsBack) {
    HWND d = OpenSetupDialog();
    // A click removes at most one item, so eight rounds would empty the list of eight even if all
    // names shared one initial. The surplus clicks also exercise deleting from an empty list.
    for (int i = 0; i < 8; ++i)
        for (const char* prefix : {"o", "S", "C", "D", "I"}) TypeAndClick(d, prefix, IDC_DELETE_PRESET);
    // The open dialog stays empty. Only the next opening, which finds no SAVED_0, falls back to
    // the built-ins.
    EXPECT_TRUE(Items(d).empty());
    EXPECT_EQ(ReadKey("SAVED_0"), "<none>");
    ResetUser();
    EXPECT_EQ(Items(OpenSetupDialog()), SortedBuiltIns);
}

TEST_F(PresetListTest, ChoosingAnItemAppliesItsNumbers) {
    struct Case {
        const char* text;
        // Slider positions in the order NumPts, Density, Type, Delay, Tweak. A number outside a
        // slider's range stops at its nearer end: 9,0,7,2000,0 gives 4,1,6,1000,1.
        std::vector<int> sliders;
        // The boxes show the numbers as parsed, not as clamped, and unsigned: -3 leaves its slider
        // at 1 but reads 4294967293 here.
        std::vector<std::string> boxes;
        // Any nonzero number checks the box, as the 5 in the second case does.
        bool shifted;
        // The effect number picks one entry by position, so 1 is Fade and 4 is Random. A number
        // beyond 4, such as 7, leaves them all unchecked.
        std::vector<bool> effects; // Ramp, Fade, Smooth, Coarse, Random
    };
    // Expected both when the text names effect 4 and when it has no effect number, since Random is
    // then still on from the defaults. In the texts below, the list starts at the first '[': "A[B
    // ..... [3,40" yields "B ..... [3" as its first number, which parses as 0 and puts the slider
    // at its low end, 2. Empty places between commas are skipped, so "2,,27" reads as 2, 27.
    const std::vector<bool> randomOnly = {false, false, false, false, true};
    // The dialog starts at the defaults: 2, 27, 4, 20, 5, not shifted, Random.
    const Case cases[] = {
        {"Orion ..... [3,5,0,10,1,0,2]",
         {3, 5, 0, 10, 1},
         {"3", "5", "0", "10", "1"},
         false,
         {false, false, true, false, false}},
        {"X ..... [9,0,7,2000,0,5,7]",
         {4, 1, 6, 1000, 1},
         {"9", "0", "7", "2000", "0"},
         true,
         {false, false, false, false, false}},
        {"A[B ..... [3,40,2,100,7,1,1]",
         {2, 40, 2, 100, 7},
         {"0", "40", "2", "100", "7"},
         true,
         {false, true, false, false, false}},
        {"Mine ..... [3,40,2,100,7,1,1] ..... [2,27,4,20,5,0,0]",
         {3, 40, 2, 100, 7},
         {"3", "40", "2", "100", "7"},
         true,
         {false, true, false, false, false}},
        {"X ..... [2,,27,4,20,5,1,4]", {2, 27, 4, 20, 5}, {"2", "27", "4", "20", "5"}, true, randomOnly},
        {"X ..... [ 12ab,-3,+4,20,5,0,3]",
         {4, 1, 4, 20, 5},
         {"12", "4294967293", "4", "20", "5"},
         false,
         {false, false, false, true, false}},
        // Too few numbers, or no list at all: the controls of the missing numbers keep their state.
        {"Short ..... [3,5]", {3, 5, 4, 20, 5}, {"3", "5", "4", "20", "5"}, false, randomOnly},
        {"No list at all", {2, 27, 4, 20, 5}, {"2", "27", "4", "20", "5"}, false, randomOnly},
        {"[", {2, 27, 4, 20, 5}, {"2", "27", "4", "20", "5"}, false, randomOnly},
    };
    for (const Case& c : cases) {
        ResetUser();
        fs::remove(SettingsFile());
        // This is the only stored key, so the list holds one item and index 0 below is the text
        // under test.
        WriteKey("SAVED_0", c.text);
        HWND d = OpenSetupDialog();
        ASSERT_TRUE(ChooseComboItem(d, IDC_PRESET_LIST, 0));
        EXPECT_EQ(Text(d, IDC_PRESET_LIST), c.text) << "the edit field shows the whole item";
        EXPECT_EQ(Sliders(d), c.sliders) << c.text;
        EXPECT_EQ(Boxes(d), c.boxes) << c.text;
        EXPECT_EQ(Checked(d, IDC_SHIFTED), c.shifted) << c.text;
        EXPECT_EQ(Effects(d), c.effects) << c.text;
        EXPECT_EQ(ReadKey("NumPts"), "<none>") << "choosing changes the controls only";
    }
}

// Choosing an item puts its whole text in the edit field, and saving appends the current numbers
// to that text, so the new item carries two lists.
TEST_F(PresetListTest, SavingAChosenItemNestsItsTextAndTheFirstListApplies) {
    HWND d = OpenSetupDialog();
    ChooseComboItem(d, IDC_PRESET_LIST, 5); // Orion
    MoveSlider(d, IDC_DENSITY_SLIDER, 60);
    ClickButton(d, IDC_SAVE_PRESET);
    const std::string nested = "Orion ..... [3,5,0,10,1,0,2] ..... [3,60,0,10,1,0,2]";
    std::vector<std::string> items = Items(d);
    ASSERT_EQ(items.size(), 9u);
    // The original stays at index 5 and the longer text sorts right behind it.
    EXPECT_EQ(items[6], nested);
    // Choosing another item first moves the controls off the values just saved. Density must then
    // come back as 5, from the first list, and not as 60, from the second.
    ChooseComboItem(d, IDC_PRESET_LIST, 0);
    ChooseComboItem(d, IDC_PRESET_LIST, 6);
    EXPECT_EQ(Sliders(d), (std::vector<int>{3, 5, 0, 10, 1}));
}

TEST_F(PresetListTest, ASavedTextNeverExceeds255CharactersAndKeepsItsWholeList) {
    HWND d = OpenSetupDialog();
    const std::string name(250, 'n');
    TypeComboText(d, IDC_PRESET_LIST, name.c_str());
    MoveSlider(d, IDC_DELAY_SLIDER, 1000);
    ClickButton(d, IDC_SAVE_PRESET);
    const std::string list = " ..... [2,27,4,1000,5,0,4]";
    // The name gives way, not the list: the list takes 26 characters, so 229 of the 250 n's remain
    // and 229 + 26 = 255.
    const std::string expected = name.substr(0, 255 - list.size()) + list;
    ASSERT_EQ(expected.size(), 255u);
    std::vector<std::string> items = Items(d);
    EXPECT_NE(std::find(items.begin(), items.end(), expected), items.end());
    // It reads back whole from the file and applies.
    ResetUser();
    d = OpenSetupDialog();
    items = Items(d);
    // The item is looked up by its text because its index depends on how the built-ins sort around
    // it.
    auto at = std::find(items.begin(), items.end(), expected);
    ASSERT_NE(at, items.end());
    ChooseComboItem(d, IDC_PRESET_LIST, static_cast<int>(at - items.begin()));
    // The default delay is 20, so 1000 can only have come from the list at the end of the stored
    // text.
    EXPECT_EQ(Pos(d, IDC_DELAY_SLIDER), 1000);
}

TEST(PresetNumber, ReadsSignDigitsAndWraps) {
    // Leading white space is skipped, one sign is taken, and digits are read up to the first other
    // character, so "--1" has no digits and gives 0. Values wrap at 32 bits: 4294967297 is 2^32 +
    // 1 and gives 1, while 2147483648 becomes the lowest int32_t.
    struct Case {
        const char* token;
        int32_t value;
    };
    const Case cases[] = {
        {"27", 27},        {" \t12ab", 12},   {"-3", -3},
        {"+4", 4},         {"abc", 0},        {"", 0},
        {"--1", 0},        {"4294967297", 1}, {"2147483648", INT32_MIN},
        {"\n\v\f\r 9", 9},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePresetNumber(c.token), c.value) << "'" << c.token << "'";
}

// The built-in presets as the list reads them: eight distinct names, each with the seven values in
// the order a saved preset lists them, every one within its control's range.
TEST(BuiltInPresets, EightNamedListsOfSevenValuesInTheDialogsRanges) {
    // The value groups accept digits only, so a sign, a blank or an eighth number makes the whole
    // text fail to match.
    const std::regex form(R"(^(.+) \.\.\.\.\. \[(\d+),(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\]$)");
    // The order must be that of the numbers in a preset text, because each entry is paired with a
    // regex group by position.
    const SettingId listed[] = {SettingId::NumPts, SettingId::Density, SettingId::Type, SettingId::Delay,
                                SettingId::Tweak, SettingId::Shifted, SettingId::Effect};
    std::set<std::string> names;
    ASSERT_EQ(BuiltInPresets().size(), 8u);
    for (const char* text : BuiltInPresets()) {
        SCOPED_TRACE(text);
        std::cmatch parts;
        ASSERT_TRUE(std::regex_match(text, parts, form));
        EXPECT_TRUE(names.insert(parts[1].str()).second) << "a second preset of that name";
        for (size_t i = 0; i < std::size(listed); ++i) {
            // Group 0 is the whole match and group 1 the name, so the values begin at group 2.
            const int value = std::stoi(parts[i + 2].str());
            EXPECT_GE(value, Setting(listed[i]).low) << Setting(listed[i]).key;
            EXPECT_LE(value, Setting(listed[i]).high) << Setting(listed[i]).key;
        }
    }
}
