// A fresh process for the saver: every module at its start state, the virtual clock, the emulated
// palette display with the saver window covering it, and a private settings directory.
#pragma once

#include "palette/palette_animator.h"
#include "pattern/pattern_generator.h"
#include "platform/win32.h"
#include "settings/random.h"
#include "settings/saver_shell.h"
#include "saver/screen_saver_proc.h"
#include "settings/settings_store.h"
#include "support/reset_every_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class SaverFixture : public ::testing::Test {
  protected:
    static constexpr DWORD StartTick = 123456;
    HWND window = nullptr;
    std::string settingsDir;

    void SetUp() override {
        ResetProcess();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        settingsDir = ::testing::TempDir() + "vorla-" + info->test_suite_name() + "-" + info->name();
        std::filesystem::remove_all(settingsDir);
        std::filesystem::create_directories(settingsDir);
        SetSettingsDirectory(settingsDir);
    }
    void TearDown() override {
        ResetProcess();
        std::filesystem::remove_all(settingsDir);
    }

    long baseAllocations = 0;

    // Ends the saver of the previous case as the library would (WM_DESTROY), then resets every module.
    void ResetProcess() {
        if (window && IsWindow(window)) DestroyWindow(window);
        window = nullptr;
        ResetEveryModule();
        baseAllocations = LiveAllocations();
    }
    // Memory blocks allocated since the last reset and not yet freed.
    long Allocated() const { return LiveAllocations() - baseAllocations; }

    void WriteSettings(const std::vector<std::pair<const char*, const char*>>& values) {
        LoadResourceStrings();
        for (const auto& [key, value] : values)
            WritePrivateProfileStringA(SaverSettings.SettingsSection, key, value,
                                       SaverSettings.SettingsFileName);
    }

    // The display and the saver window (no start-up yet).
    HWND CreateSaverWindow(int width = 640, int height = 480, DWORD tick = StartTick) {
        UseVirtualClock(tick);
        CreateScreen(width, height, DisplayMode::Palette8);
        SetCursorPosition(0, 0);
        window = CreateEmuWindow(nullptr, RECT{0, 0, width, height}, ScreenSaverProc);
        return window;
    }
    // Window and the start-up, as on the first WM_ERASEBKGND.
    void StartUp(int width = 640, int height = 480, DWORD tick = StartTick) {
        ASSERT_NE(CreateSaverWindow(width, height, tick), nullptr);
        ASSERT_EQ(SendMessageA(window, WM_ERASEBKGND, 0, 0), 0);
    }
    // One timer message at tick.
    void TimerAt(DWORD tick) {
        SetVirtualTick(tick);
        ASSERT_EQ(SendMessageA(window, WM_TIMER, 0, 0), 0);
    }

    static std::vector<uint8_t> Row(int y) {
        const ScreenView view = ViewScreen();
        const uint8_t* row = view.indices + static_cast<size_t>(y) * view.width;
        return std::vector<uint8_t>(row, row + view.width);
    }
    static std::vector<uint8_t> Frame() {
        const ScreenView view = ViewScreen();
        return std::vector<uint8_t>(view.indices,
                                    view.indices + static_cast<size_t>(view.width) * view.height);
    }
    static bool AllBlack(const std::vector<uint8_t>& pixels) {
        for (uint8_t p : pixels)
            if (p != 0) return false;
        return true;
    }
};
