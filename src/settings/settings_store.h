// The saver's eight persisted settings, read from and written to the settings section of
// control.ini. NumPts, Density, Type and Delay live in ImageParams (settings/image_params.h); the other
// four live here.
#pragma once

#include "platform/win32.h"
#include "settings/settings_table.h"

#include <cstdint>

struct SettingsStoreState {
    uint16_t Effect = 0;     // palette effect (PaletteEffect's numbers)
    uint16_t Tweak = 0;      // palette duration in seconds
    int32_t PWProtected = 0; // password-protected flag, shown and stored by the setup dialog
    int32_t Shifted = 0;     // shifted palette channels

    // Texts of the string table, loaded by LoadResourceStrings.
    char PasswordKeyName[22] = {};  // string 1000
    char SettingsFileName[13] = {}; // string 1001
    char SettingsSection[40] = {};  // string 1007
};

extern SettingsStoreState SaverSettings;

void LoadResourceStrings();
// Reads the eight settings in the table's order, each with its default; values are taken as they come.
void LoadSettings();
// False when the profile service could not write it (GetLastError says why).
bool WriteSetting(const char* fileName, const char* section, const char* key, uint32_t value);
// Writes the eight settings as they are held, in the table's order, as unsigned decimal text. All
// are tried; the result is ERROR_SUCCESS, or the reason the first one that failed was not written.
DWORD WriteSettings();

// The key a setting is stored under. PWProtected's is PasswordKeyName, so LoadResourceStrings must
// have run.
const char* SettingKey(SettingId id);
// A setting as it is held; Effect and Tweak are widened without sign.
int32_t SettingValue(SettingId id);
// Holds value as the setting; Effect and Tweak keep its low 16 bits.
void SetSettingValue(SettingId id, int32_t value);

// Process-start state (tests).
void ResetSettingsStore();
