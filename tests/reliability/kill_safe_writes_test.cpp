// Settings and preset writes survive SIGKILL at any moment: the file is always either the old or
// the new version, never a truncated or half-written one, and nothing foreign is ever lost.
#include "platform/win32.h"
#include "config/config.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* File = "control.ini";
constexpr const char* Section = "Screen Saver.Vorla";

const char* const Initial = "; settings of several programs\r\n"
                            "[Alpha]\r\n"
                            "colour = blue\r\n"
                            "\r\n"
                            "[Screen Saver.Vorla]\r\n"
                            "NumPts=2\r\n"
                            "Density=27\r\n"
                            "SAVED_0=Old ..... [2,27,4,20,5,1,4]\r\n"
                            "\r\n"
                            "; the last section must survive every write\r\n"
                            "[Zeta]\r\n"
                            "last=kept\r\n";

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Profile(const char* section, const char* key) {
    char buf[256];
    GetPrivateProfileStringA(section, key, "<missing>", buf, sizeof buf, File);
    return buf;
}

// The child: writes forever, toggling every key between two known texts.
[[noreturn]] void WriterLoop() {
    for (uint32_t i = 0;; ++i) {
        bool odd = (i & 1) != 0;
        WriteSetting(File, Section, "NumPts", odd ? 3 : 2);
        WriteSetting(File, Section, "Density", odd ? 100 : 27);
        WriteSetting(File, Section, "Tweak", odd ? 1000 : 5);
        WritePrivateProfileStringA(Section, "SAVED_0",
                                   odd ? "New ..... [3,100,6,1000,1000,0,0]" : "Old ..... [2,27,4,20,5,1,4]",
                                   File);
        WritePrivateProfileStringA(Section, "SAVED_1", odd ? "Extra ..... [4,1,0,0,1,1,2]" : nullptr, File);
    }
}

} // namespace

TEST(KillSafeWrites, ThousandKillsLeaveNoCorruptFile) {
    const fs::path dir = fs::temp_directory_path() / ("vorla-kill-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    { std::ofstream(dir / File, std::ios::binary) << Initial; }
    vorla::emu::SetSettingsDirectory(dir.string());
    setenv("VORLA_CONFIG_DIR", dir.c_str(), 1);

    const int kills = std::getenv("VORLA_KILLS") ? std::atoi(std::getenv("VORLA_KILLS")) : 1000;
    std::mt19937 rng(20261220);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int corrupt = 0;
    for (int k = 0; k < kills; ++k) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriterLoop();
        usleep(static_cast<useconds_t>(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const std::string text = ReadAll(dir / File);
        bool ok = text.rfind("; settings of several programs\r\n[Alpha]\r\ncolour = blue\r\n", 0) == 0 &&
                  text.find("; the last section must survive every write\r\n[Zeta]\r\nlast=kept\r\n") !=
                      std::string::npos &&
                  Profile("Alpha", "colour") == "blue" && Profile("Zeta", "last") == "kept";
        const std::string numPts = Profile(Section, "NumPts");
        const std::string density = Profile(Section, "Density");
        const std::string tweak = Profile(Section, "Tweak");
        const std::string saved0 = Profile(Section, "SAVED_0");
        const std::string saved1 = Profile(Section, "SAVED_1");
        ok = ok && (numPts == "2" || numPts == "3") && (density == "27" || density == "100") &&
             (tweak == "<missing>" || tweak == "5" || tweak == "1000") &&
             (saved0 == "Old ..... [2,27,4,20,5,1,4]" || saved0 == "New ..... [3,100,6,1000,1000,0,0]") &&
             (saved1 == "<missing>" || saved1 == "Extra ..... [4,1,0,0,1,1,2]");
        if (!ok) {
            ++corrupt;
            ADD_FAILURE() << "after kill " << k << " the file reads:\n" << text;
        }
    }
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != File) ++leftovers;
    // Once the leftovers are a minute old, the next write removes them.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != File)
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::minutes(2));
    WriteSetting(File, Section, "NumPts", 4);
    int remaining = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != File) ++remaining;
    std::printf("kill-safe writes: %d kills, %d corrupt files, %d temporary files left behind by the kills, "
                "%d after the next write\n",
                kills, corrupt, leftovers, remaining);
    EXPECT_EQ(corrupt, 0);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(Profile(Section, "NumPts"), "4");
    vorla::emu::SetSettingsDirectory("");
    fs::remove_all(dir);
}

// Temporary files that killed writers left behind are removed by a later write once they are a
// minute old; a fresh one (a write under way elsewhere) and files of other names stay.
TEST(KillSafeWrites, StaleTemporaryFilesAreRemovedByTheNextWrite) {
    const fs::path dir = fs::temp_directory_path() / ("vorla-stale-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    vorla::emu::SetSettingsDirectory(dir.string());
    auto plant = [&](const char* name, bool old) {
        std::ofstream(dir / name) << "[Screen Saver.Vorla]\nNumPts=";
        if (old) fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    };
    plant(".control.ini.a1b2c3", true);
    plant(".control.ini.d4e5f6", false);
    plant(".other.ini.a1b2c3", true);
    plant("control.ini.a1b2c3", true);

    WriteSetting(File, Section, "NumPts", 3);

    EXPECT_FALSE(fs::exists(dir / ".control.ini.a1b2c3"));
    EXPECT_TRUE(fs::exists(dir / ".control.ini.d4e5f6"));
    EXPECT_TRUE(fs::exists(dir / ".other.ini.a1b2c3"));
    EXPECT_TRUE(fs::exists(dir / "control.ini.a1b2c3"));
    EXPECT_EQ(Profile(Section, "NumPts"), "3");
    vorla::emu::SetSettingsDirectory("");
    fs::remove_all(dir);
}

namespace {

const std::vector<std::string> BuiltIns(BuiltInPresets().begin(), BuiltInPresets().end());
// The two sets of values the setup dialog alternates between: NumPts, Density, Type, Delay, Tweak,
// Shifted, the effect button and the Effect it stores.
struct DialogValues {
    int sliders[5];
    bool shifted;
    int effectButton;
    const char* effect;
};
const DialogValues Values[2] = {{{2, 27, 4, 20, 5}, false, IDC_RANDOM, "4"},
                                {{3, 100, 6, 1000, 1000}, true, IDC_FADE, "1"}};
const char* const SettingKeys[5] = {"NumPts", "Density", "Type", "Delay", "Tweak"};

// The child: the setup dialog as a user drives it, over and over: save a preset, delete it, set the
// controls, OK.
[[noreturn]] void DialogLoop(const fs::path& dir) {
    vorla::emu::ResetDialogModel();
    vorla::emu::ResetUser();
    vorla::emu::ResetGdi();
    vorla::emu::ResetKernel();
    vorla::emu::SetSettingsDirectory(dir.string());
    vorla::emu::CreateScreen(640, 480, vorla::emu::DisplayMode::Palette8);
    const int sliderIds[5] = {IDC_NUMPTS_SLIDER, IDC_DENSITY_SLIDER, IDC_TYPE_SLIDER, IDC_DELAY_SLIDER,
                              IDC_TWEAK_SLIDER};
    for (uint32_t i = 0;; ++i) {
        HWND dialog = vorla::emu::CreateDialogParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr,
                                                     ScreenSaverConfigureDialog, 0);
        vorla::emu::TypeComboText(dialog, IDC_PRESET_LIST, "Mine");
        vorla::emu::ClickButton(dialog, IDC_SAVE_PRESET);
        vorla::emu::TypeComboText(dialog, IDC_PRESET_LIST, "Mine");
        vorla::emu::ClickButton(dialog, IDC_DELETE_PRESET);
        const DialogValues& v = Values[i & 1];
        for (int s = 0; s < 5; ++s)
            vorla::emu::ScrollBarAction(dialog, sliderIds[s], SB_THUMBPOSITION, v.sliders[s]);
        vorla::emu::CheckDlgButton(dialog, IDC_SHIFTED, v.shifted ? BST_CHECKED : BST_UNCHECKED);
        vorla::emu::ClickButton(dialog, v.effectButton);
        vorla::emu::ClickButton(dialog, IDOK);
        vorla::emu::DestroyWindow(dialog);
    }
}

// A preset the dialog saved: its name and the seven values the controls held then, which an OK cut
// short by a kill may have mixed from both sets.
bool IsMine(const std::string& text) {
    static const std::regex MinePattern(
        R"(Mine \.\.\.\.\. \[(2|3),(27|100),(4|6),(20|1000),(5|1000),(0|1),(4|1)\])");
    return std::regex_match(text, MinePattern);
}

} // namespace

// The same through the setup dialog itself: its preset store (one key per preset) and its OK (eight
// keys). After every kill each key holds a whole text the dialog writes. The list as a whole is not
// written at once, so a kill in the middle of a store may leave a list that mixes the old and the new
// one; but since the stored list ends at its first missing key, no store cut short may shorten it:
// the dialog only ever deletes a preset it has just saved, so the eight built-ins must all stay.
// VORLA_DIALOG_KILLS sets the number of kills (default 300: each round writes about 25 keys).
TEST(KillSafeWrites, KillsOfTheSetupDialogLeaveEveryKeyWhole) {
    const fs::path dir = fs::temp_directory_path() / ("vorla-kill-dialog-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string foreign =
        "[Alpha]\nkey=value\n\n[Screen Saver.Vorla]\nPWProtected=0\n\n[Zeta]\nlast=kept\n";
    { std::ofstream(dir / File, std::ios::binary) << foreign; }
    vorla::emu::SetSettingsDirectory(dir.string());

    const int kills = std::getenv("VORLA_DIALOG_KILLS") ? std::atoi(std::getenv("VORLA_DIALOG_KILLS")) : 300;
    std::mt19937 rng(20261221);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int corrupt = 0, shortLists = 0;
    size_t minPresets = BuiltIns.size();
    for (int k = 0; k < kills; ++k) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) DialogLoop(dir);
        usleep(static_cast<useconds_t>(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        bool ok = Profile("Alpha", "key") == "value" && Profile("Zeta", "last") == "kept" &&
                  Profile(Section, "PWProtected") == "0";
        for (int s = 0; s < 5; ++s) {
            const std::string text = Profile(Section, SettingKeys[s]);
            ok = ok && (text == "<missing>" || text == std::to_string(Values[0].sliders[s]) ||
                        text == std::to_string(Values[1].sliders[s]));
        }
        const std::string shifted = Profile(Section, "Shifted"), effect = Profile(Section, "Effect");
        ok = ok && (shifted == "<missing>" || shifted == "0" || shifted == "1") &&
             (effect == "<missing>" || effect == "4" || effect == "1");
        // Every stored preset is one of the texts the dialog writes, whole.
        size_t presets = 0;
        for (int i = 0;; ++i, ++presets) {
            const std::string text = Profile(Section, ("SAVED_" + std::to_string(i)).c_str());
            if (text == "<missing>") break;
            ok = ok && (IsMine(text) || std::find(BuiltIns.begin(), BuiltIns.end(), text) != BuiltIns.end());
        }
        // An empty stored list shows the built-ins again; a short one has lost presets.
        if (presets > 0 && presets < BuiltIns.size()) ++shortLists;
        minPresets = presets > 0 ? std::min(minPresets, presets) : minPresets;
        if (!ok) {
            ++corrupt;
            ADD_FAILURE() << "after kill " << k << " the file reads:\n" << ReadAll(dir / File);
        }
    }
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != File) ++leftovers;
    std::printf(
        "kill-safe setup dialog: %d kills, %d corrupt files, %d temporary files left behind; after %d "
        "kills the stored list held fewer than the 8 built-in presets (at least %zu)\n",
        kills, corrupt, leftovers, shortLists, minPresets);
    EXPECT_EQ(corrupt, 0);
    EXPECT_EQ(shortLists, 0) << "a store cut short lost presets";
    vorla::emu::SetSettingsDirectory("");
    fs::remove_all(dir);
}
