// Two setup dialogs in two processes saving presets at the same moment: each save applies to the
// list as the other left it, so every preset survives once and none is lost or doubled.
#include "config/config.h"
#include "platform/win32.h"
#include "saver/reset_every_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int Stored = 300;   // presets in the file before the dialogs open
constexpr int PerDialog = 25; // presets each dialog saves

// The parent looks up presets by their whole text, so the numbers here must equal what a dialog
// saves when none of its settings has been touched.
std::string PresetText(const std::string& name) {
    return name + " ..... [2,27,4,20,5,0,4]";
}

// The child: opens the setup dialog, waits for the start signal, saves its presets one by one.
[[noreturn]] void SaveLoop(const fs::path& dir, char who, int startPipe) {
    ResetEveryModule();
    vorla::emu::SetSettingsDirectory(dir.string());
    vorla::emu::CreateScreen(640, 480, vorla::emu::DisplayMode::Palette8);
    HWND dialog = vorla::emu::CreateDialogParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr,
                                                 ScreenSaverConfigureDialog, 0);
    char go = 0;
    // The dialog is already open at this point, so the wait lines up the saves and not the slower
    // preparation. If the parent closes the pipe without writing, read returns 0 and the child
    // ends instead of blocking.
    if (read(startPipe, &go, 1) != 1) _exit(3);
    for (int i = 0; i < PerDialog; ++i) {
        const std::string name = std::string("From") + who + std::to_string(i);
        vorla::emu::TypeComboText(dialog, IDC_PRESET_LIST, name.c_str());
        vorla::emu::ClickButton(dialog, IDC_SAVE_PRESET);
    }
    _exit(vorla::emu::MessageBoxesShown().empty() ? 0 : 4);
}

} // namespace

TEST(TwoDialogs, SavingAtOnceLosesAndDoublesNothing) {
    const fs::path dir = fs::temp_directory_path() / ("vorla-two-dialogs-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The inner block closes the file before the fork. Otherwise the children could find it
        // incomplete, with the rest still in the parent's buffer.
        std::ofstream out(dir / "control.ini", std::ios::binary);
        out << "[Screen Saver.Vorla]\n";
        for (int i = 0; i < Stored; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Old%04d", i);
            out << "SAVED_" << i << "=" << PresetText(name) << "\n";
        }
    }
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // While a child held its own copy of the write end, it could never see the end of the
            // pipe.
            close(start[1]);
            SaveLoop(dir, c == 0 ? 'A' : 'B', start[0]);
        }
    }
    close(start[0]);
    // One byte for each child, since each reads exactly one. A child that reaches its read late
    // still finds its byte waiting.
    ASSERT_EQ(write(start[1], "gg", 2), 2);
    close(start[1]);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a dialog failed to save";
    }

    vorla::emu::ResetKernel();
    vorla::emu::SetSettingsDirectory(dir.string());
    std::map<std::string, int> seen;
    int count = 0;
    // Counts upwards from SAVED_0 and stops at the first entry without text, so a gap in the
    // numbering also shows as a count that is too low.
    for (;; ++count) {
        char text[300] = {};
        GetPrivateProfileStringA("Screen Saver.Vorla", ("SAVED_" + std::to_string(count)).c_str(), "", text,
                                 sizeof text, "control.ini");
        if (text[0] == '\0') break;
        ++seen[text];
    }
    int lost = 0, doubled = 0;
    // A preset seen twice adds one to doubled, and a preset not found adds one to lost.
    auto expect = [&](const std::string& name) {
        const auto found = seen.find(PresetText(name));
        if (found == seen.end())
            ++lost;
        else if (found->second > 1)
            ++doubled;
    };
    for (int i = 0; i < Stored; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Old%04d", i);
        expect(name);
    }
    for (char who : {'A', 'B'})
        for (int i = 0; i < PerDialog; ++i) expect(std::string("From") + who + std::to_string(i));
    std::printf("two dialogs: %d presets stored of %d, %d lost, %d doubled\n", count, Stored + 2 * PerDialog,
                lost, doubled);
    // 300 + 2 * 25 = 350. The total also catches entries whose text matches none of the expected
    // presets, which the two other counts would miss.
    EXPECT_EQ(count, Stored + 2 * PerDialog);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    vorla::emu::SetSettingsDirectory("");
    fs::remove_all(dir);
}
