// The settings store: the eight settings in the settings section of control.ini, whose file,
// section and password key names come from the string table.
#include "settings/settings_store.h"

#include "settings/image_params.h"

#include "resources/resource_ids.h"

#include "base/wrap_math.h"

#include <cstdio>

namespace {

// Where a setting is held: a 32-bit value, or one of the two 16-bit ones.
struct SettingHome {
    int32_t* wide = nullptr;
    uint16_t* narrow = nullptr;
};

SettingHome HomeOf(SettingId id) {
    switch (id) {
    case SettingId::NumPts:
        return {&ImageParams.NumPts};
    case SettingId::Density:
        return {&ImageParams.Density};
    case SettingId::Type:
        return {&ImageParams.Type};
    case SettingId::Delay:
        return {&ImageParams.Delay};
    case SettingId::Effect:
        return {nullptr, &SaverSettings.Effect};
    case SettingId::Tweak:
        return {nullptr, &SaverSettings.Tweak};
    case SettingId::PWProtected:
        return {&SaverSettings.PWProtected};
    case SettingId::Shifted:
        return {&SaverSettings.Shifted};
    }
    return {};
}

} // namespace

const char* SettingKey(SettingId id) {
    return id == SettingId::PWProtected ? SaverSettings.PasswordKeyName : Setting(id).key;
}

int32_t SettingValue(SettingId id) {
    const SettingHome home = HomeOf(id);
    return home.narrow ? static_cast<int32_t>(*home.narrow) : *home.wide;
}

// Effect and Tweak are 16-bit quantities: a file value is taken modulo 65536.
void SetSettingValue(SettingId id, int32_t value) {
    const SettingHome home = HomeOf(id);
    if (home.narrow)
        *home.narrow = static_cast<uint16_t>(AsUnsigned(value) & 0xFFFFu);
    else
        *home.wide = value;
}

void LoadResourceStrings() {
    LoadStringA(hMainInstance, IDS_PASSWORD_KEY, SaverSettings.PasswordKeyName,
                sizeof SaverSettings.PasswordKeyName);
    LoadStringA(hMainInstance, IDS_SETTINGS_FILE, SaverSettings.SettingsFileName,
                sizeof SaverSettings.SettingsFileName);
    LoadStringA(hMainInstance, IDS_SETTINGS_SECTION, SaverSettings.SettingsSection,
                sizeof SaverSettings.SettingsSection);
}

// Values are taken as they come; users of a setting that needs a range bound it themselves.
void LoadSettings() {
    for (const SettingDescription& s : Settings)
        SetSettingValue(s.id,
                        AsSigned(GetPrivateProfileIntA(SaverSettings.SettingsSection, SettingKey(s.id),
                                                       s.defaultValue, SaverSettings.SettingsFileName)));
}

DWORD WriteSettings() {
    DWORD error = ERROR_SUCCESS;
    for (const SettingDescription& s : Settings) {
        if (WriteSetting(SaverSettings.SettingsFileName, SaverSettings.SettingsSection, SettingKey(s.id),
                         AsUnsigned(SettingValue(s.id))) ||
            error != ERROR_SUCCESS)
            continue;
        error = GetLastError();
        if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT; // failed without saying why
    }
    return error;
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
    for (const SettingDescription& s : Settings) SetSettingValue(s.id, 0);
}
