// The saver's eight persisted settings, read from and written to the settings section of
// control.ini. NumPts, Density, Type and Delay live in ImageParams; the other four live here.
#pragma once

#include "pattern/image_params.h"
#include "platform/win32.h"

#include <cstdint>

struct SettingsStoreState {
    uint16_t Effect = 0;     // palette effect 0-4 (Ramp, Fade, Smooth, Coarse, Random)
    uint16_t Tweak = 0;      // palette duration in seconds
    int32_t PWProtected = 0; // password-protected flag, shown and stored by the setup dialog
    int32_t Shifted = 0;     // shifted palette channels

    // Texts of the string table, loaded by LoadResourceStrings.
    char PasswordKeyName[22] = {};  // string 1000
    char SettingsFileName[13] = {}; // string 1001
    char SettingsSection[40] = {};  // string 1007
};

extern SettingsStoreState SaverSettings;

// Default values of the eight settings.
constexpr int32_t DefaultNumPts = 2;
constexpr int32_t DefaultDensity = 27;
constexpr int32_t DefaultType = 4;
constexpr int32_t DefaultDelay = 20;
constexpr uint16_t DefaultEffect = 4;
constexpr uint16_t DefaultTweak = 5;
constexpr int32_t DefaultPWProtected = 0;
constexpr int32_t DefaultShifted = 0;

void LoadResourceStrings();
void LoadSettings();
// False when the profile service could not write it (GetLastError says why).
bool WriteSetting(const char* fileName, const char* section, const char* key, uint32_t value);

// Process-start state (tests).
void ResetSettingsStore();
