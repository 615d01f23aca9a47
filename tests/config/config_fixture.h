// A clean emulated platform for every configuration test: kernel, windows, dialogs, a 640 x 480
// palette display, the settings store, a private settings directory and temporary directory, and a
// URL opener that records its arguments instead of starting a browser.
#pragma once

#include "config/config.h"
#include "platform/win32.h"
#include "settings/settings_store.h"
#include "support/reset_every_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = fs::temp_directory_path() / ("vorla-config-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(root_);
        fs::create_directories(root_ / "settings");
        fs::create_directories(root_ / "runtime");
        chmod((root_ / "runtime").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);

        // The opener writes its argument count and then each argument followed by a zero byte. It
        // composes its record in a file of its own and appends it with one write, so that openers
        // started together cannot interleave their records.
        opener_ = root_ / "opener.sh";
        std::ofstream(opener_) << "#!/bin/sh\nout=\"" << (root_ / "opened").string()
                               << "\"\nrec=\"$out.$$\"\nprintf '%s\\n' \"$#\" > \"$rec\"\nfor a; do printf "
                                  "'%s\\0' \"$a\" >> \"$rec\"; "
                                  "done\ncat \"$rec\" >> \"$out\" && rm -f \"$rec\"\n";
        chmod(opener_.c_str(), 0700);
        setenv("VORLA_URL_OPENER", opener_.c_str(), 1);

        ResetEveryModule();
        vorla::emu::SetSettingsDirectory((root_ / "settings").string());
        vorla::emu::CreateScreen(640, 480, vorla::emu::DisplayMode::Palette8);
    }

    void TearDown() override {
        WaitForOpeners();
        ResetEveryModule();
        unsetenv("VORLA_URL_OPENER");
        unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path SettingsFile() const { return root_ / "settings" / "control.ini"; }
    fs::path Shortcut() const { return root_ / "runtime" / "TAVI.URL"; }
    fs::path OpenedLog() const { return root_ / "opened"; }

    static void WriteKey(const char* key, const char* text) {
        vorla::emu::WritePrivateProfileStringA("Screen Saver.Vorla", key, text, "control.ini");
    }
    static std::string ReadKey(const char* key) {
        char text[300] = {};
        vorla::emu::GetPrivateProfileStringA("Screen Saver.Vorla", key, "<none>", text, sizeof text,
                                             "control.ini");
        return text;
    }

    // The started opener programs write their log; wait until they have all ended.
    static void WaitForOpeners() {
        for (int i = 0; i < 1000 && vorla::emu::RunningOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The setup dialog as a modeless dialog, initialised, for a test to drive.
    static HWND OpenSetupDialog() {
        return vorla::emu::CreateDialogParamA(hMainInstance, MAKEINTRESOURCE(IDD_SETUP), nullptr,
                                              ScreenSaverConfigureDialog, 0);
    }

    // Types name into the preset box and clicks Save Selection (button IDC_SAVE_PRESET) or Delete.
    static void TypeAndClick(HWND dialog, const char* name, int button) {
        vorla::emu::TypeComboText(dialog, IDC_PRESET_LIST, name);
        vorla::emu::ClickButton(dialog, button);
    }

    static std::string Text(HWND dialog, int id) {
        char text[300] = {};
        vorla::emu::GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    static int Pos(HWND dialog, int id) {
        return vorla::emu::GetScrollPos(vorla::emu::GetDlgItem(dialog, id), SB_CTL);
    }
    static bool Checked(HWND dialog, int id) {
        return vorla::emu::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
    }
    static std::vector<std::string> Items(HWND dialog) {
        HWND combo = vorla::emu::GetDlgItem(dialog, IDC_PRESET_LIST);
        std::vector<std::string> items;
        LRESULT n = vorla::emu::SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[300] = {};
            vorla::emu::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                     reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    // The slider positions in setup order: NumPts, Density, Type, Delay, Tweak.
    static std::vector<int> Sliders(HWND d) {
        return {Pos(d, IDC_NUMPTS_SLIDER), Pos(d, IDC_DENSITY_SLIDER), Pos(d, IDC_TYPE_SLIDER),
                Pos(d, IDC_DELAY_SLIDER), Pos(d, IDC_TWEAK_SLIDER)};
    }
    static std::vector<std::string> Boxes(HWND d) {
        return {Text(d, IDC_NUMPTS_BOX), Text(d, IDC_DENSITY_BOX), Text(d, IDC_TYPE_BOX),
                Text(d, IDC_DELAY_BOX), Text(d, IDC_TWEAK_BOX)};
    }
    // Which effect buttons are checked, in effect order Ramp, Fade, Smooth, Coarse, Random.
    static std::vector<bool> Effects(HWND d) {
        return {Checked(d, IDC_RAMP), Checked(d, IDC_FADE), Checked(d, IDC_SMOOTH), Checked(d, IDC_COARSE),
                Checked(d, IDC_RANDOM)};
    }
    static void MoveSlider(HWND d, int id, int pos) {
        vorla::emu::ScrollBarAction(d, id, SB_THUMBPOSITION, pos);
    }

    fs::path root_;
    fs::path opener_;
};

// The built-in presets in the sorted list's order: without regard to ASCII case, as a sorted combo
// box compares.
inline const std::vector<std::string> SortedBuiltIns = [] {
    std::vector<std::string> texts(BuiltInPresets().begin(), BuiltInPresets().end());
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    std::sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); });
    });
    return texts;
}();
