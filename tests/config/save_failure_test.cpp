// A save that fails is never shown as one that worked: OK says why and keeps the dialog open, Save
// Selection says why and the list shows what the file holds. And two dialogs' preset changes each
// apply to the list as it is stored, so neither loses the other's.
#include "config_fixture.h"
#include "support/unprivileged.h"

#include <cerrno>

using namespace vorla::emu;
using vorla::testing::CannotRunUnprivileged;
using vorla::testing::RunUnprivileged;

using SaveFailureTest = ConfigTest;

namespace {

// The only message box shown, or a note that there was none or more.
std::string OnlyMessage() {
    const auto& shown = MessageBoxesShown();
    if (shown.size() != 1) return "<" + std::to_string(shown.size()) + " message boxes>";
    return shown[0].caption + ": " + shown[0].text;
}

} // namespace

// Every way the file can refuse a write: OK shows one message naming the file and the reason, does
// not end the dialog, and leaves the file as it was.
TEST_F(SaveFailureTest, OkThatCannotWriteSaysWhyAndStaysOpen) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& file);
        const char* reason;
    };
    const Case cases[] = {
        {"a full disk",
         [](const fs::path& f) {
             std::ofstream(f) << "[Screen Saver.Vorla]\nNumPts=2\n";
             FailNextFileReplace(ENOSPC);
         },
         "No space left on device"},
        {"a dangling symbolic link",
         [](const fs::path& f) { fs::create_symlink("/nonexistent/vorla.ini", f); },
         "No such file or directory"},
        {"a FIFO", [](const fs::path& f) { mkfifo(f.c_str(), 0600); }, "Not a regular file"},
        {"a link to /dev/null", [](const fs::path& f) { fs::create_symlink("/dev/null", f); },
         "Not a regular file"},
        {"a file over the size bound",
         [](const fs::path& f) {
             std::ofstream(f) << "[Screen Saver.Vorla]\nNumPts=2\n";
             fs::resize_file(f, static_cast<uintmax_t>(MaxProfileFileSize) + 1);
         },
         "larger than a settings file may be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetUser();
        ResetDialogModel();
        fs::remove_all(SettingsFile());
        c.plant(SettingsFile());
        const std::string before = fs::is_regular_file(SettingsFile()) ? ReadBytes(SettingsFile()) : "";
        HWND d = OpenSetupDialog();
        MoveSlider(d, IDC_NUMPTS_SLIDER, 3);
        ClickButton(d, IDOK);
        EXPECT_FALSE(DialogEnded(d)) << "OK must not end the dialog while nothing was saved";
        const std::string message = OnlyMessage();
        EXPECT_NE(message.find("Vorla Setup: The settings could not be saved to " + SettingsFile().string()),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        if (fs::is_regular_file(SettingsFile())) {
            EXPECT_EQ(ReadBytes(SettingsFile()), before);
        }
        FailNextFileReplace(0);
        fs::remove_all(SettingsFile());
    }
}

// A settings directory that cannot be made: OK names the reason mkdir gave, not "no such file" (a
// file where the directory should be; a parent this user may not write, HOME=/ for a user, run as
// nobody under root).
TEST_F(SaveFailureTest, OkSaysWhyTheSettingsDirectoryCannotBeMade) {
    const fs::path base = SettingsFile().parent_path().parent_path();
    std::ofstream(base / "file") << "not a directory\n";
    fs::create_directory(base / "locked");
    fs::permissions(base / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        const char* name;
        fs::path directory;
        const char* reason;
    };
    const Case cases[] = {
        {"a file in the directory's place", base / "file", "Not a directory"},
        {"a parent this user may not write", base / "locked" / ".config" / "vorla", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSettingsDirectory(c.directory.string());
        const int result = RunUnprivileged([&c] {
            HWND d = OpenSetupDialog();
            MoveSlider(d, IDC_NUMPTS_SLIDER, 3);
            ClickButton(d, IDOK);
            if (DialogEnded(d)) return 1;
            const std::string message = OnlyMessage();
            const std::string file = (c.directory / "control.ini").string();
            if (message.find("could not be saved to " + file + ": " + c.reason + ".") == std::string::npos) {
                std::fprintf(stderr, "the message: %s\n", message.c_str());
                return 2;
            }
            return 0;
        });
        if (result == CannotRunUnprivileged) GTEST_SKIP() << "cannot run as an unprivileged user";
        EXPECT_EQ(result, 0) << "1: OK ended the dialog; 2: the message does not give the reason";
    }
    fs::permissions(base / "locked", fs::perms::owner_all);
}

// Once the disk has room again, OK saves and ends the dialog.
TEST_F(SaveFailureTest, OkCanBeTriedAgain) {
    HWND d = OpenSetupDialog();
    MoveSlider(d, IDC_NUMPTS_SLIDER, 3);
    FailNextFileReplace(ENOSPC);
    ClickButton(d, IDOK);
    ASSERT_FALSE(DialogEnded(d));
    EXPECT_FALSE(fs::exists(SettingsFile()));
    ClickButton(d, IDOK);
    INT_PTR result = 0;
    EXPECT_TRUE(DialogEnded(d, &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadKey("NumPts"), "3");
    EXPECT_EQ(MessageBoxesShown().size(), 1u);
}

// A preset that could not be stored does not stay in the list: it shows what the file holds (the
// stored presets, or the built-ins when none are stored).
TEST_F(SaveFailureTest, SaveOrDeleteThatCannotWriteShowsTheStoredList) {
    WriteKey("SAVED_0", "A ..... [3,27,4,20,5,0,4]");
    WriteKey("SAVED_1", "B ..... [2,27,4,20,5,0,4]");
    const std::string before = ReadBytes(SettingsFile());
    HWND d = OpenSetupDialog();
    const std::vector<std::string> stored = Items(d);
    for (int button : {IDC_SAVE_PRESET, IDC_DELETE_PRESET}) {
        ResetDialogModel();
        TypeComboText(d, IDC_PRESET_LIST, button == IDC_SAVE_PRESET ? "Mine" : "A");
        FailNextFileReplace(ENOSPC);
        ClickButton(d, button);
        EXPECT_EQ(Items(d), stored);
        EXPECT_NE(OnlyMessage().find("The presets could not be saved to " + SettingsFile().string() +
                                     ": No space left on device."),
                  std::string::npos)
            << OnlyMessage();
        EXPECT_EQ(ReadBytes(SettingsFile()), before);
    }

    fs::remove(SettingsFile());
    fs::create_symlink("/nonexistent/vorla.ini", SettingsFile());
    ResetUser();
    d = OpenSetupDialog();
    TypeAndClick(d, "Mine", IDC_SAVE_PRESET);
    EXPECT_EQ(Items(d), SortedBuiltIns);
    EXPECT_EQ(Text(d, IDC_PRESET_LIST), "Mine") << "the edit field keeps what the user typed";
}

// Two dialogs open at once: each Save or Delete applies to the list as the other left it.
TEST_F(SaveFailureTest, TwoDialogsKeepEachOthersPresets) {
    HWND a = OpenSetupDialog();
    HWND b = OpenSetupDialog();
    TypeAndClick(b, "FromB", IDC_SAVE_PRESET);
    TypeAndClick(a, "FromA", IDC_SAVE_PRESET);
    TypeAndClick(b, "Cats", IDC_DELETE_PRESET);
    TypeAndClick(a, "Zebra", IDC_SAVE_PRESET);

    std::vector<std::string> expected = SortedBuiltIns;
    expected.erase(expected.begin()); // Cats Eye
    expected.insert(expected.begin() + 2, "FromA ..... [2,27,4,20,5,0,4]");
    expected.insert(expected.begin() + 3, "FromB ..... [2,27,4,20,5,0,4]");
    expected.push_back("Zebra ..... [2,27,4,20,5,0,4]");
    EXPECT_EQ(Items(a), expected);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ReadKey(("SAVED_" + std::to_string(i)).c_str()), expected[i]) << i;
    EXPECT_EQ(ReadKey(("SAVED_" + std::to_string(expected.size())).c_str()), "<none>");
    ResetUser();
    EXPECT_EQ(Items(OpenSetupDialog()), expected);
}
