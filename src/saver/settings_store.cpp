// The settings store: the eight settings in the settings section of control.ini, whose file,
// section and password key names come from the string table.
#include "saver/settings_store.h"

#include "saver/wrap_math.h"

#include <cstdio>

namespace {

int32_t ReadInt(const char* key, int32_t defaultValue) {
    return AsSigned(GetPrivateProfileIntA(SaverSettings.SettingsSection, key, defaultValue,
                                          SaverSettings.SettingsFileName));
}

// Effect and Tweak are 16-bit quantities: a file value is taken modulo 65536.
uint16_t ReadLow16(const char* key, uint16_t defaultValue) {
    return static_cast<uint16_t>(AsUnsigned(ReadInt(key, defaultValue)) & 0xFFFFu);
}

} // namespace

void LoadResourceStrings() {
    LoadStringA(hMainInstance, 1000, SaverSettings.PasswordKeyName, sizeof SaverSettings.PasswordKeyName);
    LoadStringA(hMainInstance, 1001, SaverSettings.SettingsFileName, sizeof SaverSettings.SettingsFileName);
    LoadStringA(hMainInstance, 1007, SaverSettings.SettingsSection, sizeof SaverSettings.SettingsSection);
}

// Values are taken as they come; users of a setting that needs a range bound it themselves.
void LoadSettings() {
    ImageParams.NumPts = ReadInt("NumPts", DefaultNumPts);
    ImageParams.Density = ReadInt("Density", DefaultDensity);
    ImageParams.Type = ReadInt("Type", DefaultType);
    ImageParams.Delay = ReadInt("Delay", DefaultDelay);
    SaverSettings.Effect = ReadLow16("Effect", DefaultEffect);
    SaverSettings.Tweak = ReadLow16("Tweak", DefaultTweak);
    SaverSettings.PWProtected = ReadInt(SaverSettings.PasswordKeyName, DefaultPWProtected);
    SaverSettings.Shifted = ReadInt("Shifted", DefaultShifted);
}

// A failed write leaves the values in memory as they are; the caller tells the user.
bool WriteSetting(const char* fileName, const char* section, const char* key, uint32_t value) {
    char text[40];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return WritePrivateProfileStringA(section, key, text, fileName) != FALSE;
}

// The four settings of ImageParams are the store's too; the window size there is not.
void ResetSettingsStore() {
    SaverSettings = SettingsStoreState{};
    ImageParams.NumPts = 0;
    ImageParams.Density = 0;
    ImageParams.Type = 0;
    ImageParams.Delay = 0;
}
