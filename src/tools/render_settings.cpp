#include "tools/render_settings.h"

#include "platform/win32.h"
#include "saver/settings_store.h"

#include <stdexcept>
#include <string>

namespace vorla::render {

void ApplyRenderSettings(const RenderOptions& options) {
    // The section and key names come from the string table, as in the start-up.
    LoadResourceStrings();
    const char* section = SaverSettings.SettingsSection;
    auto set = [section](const char* key, long long value) {
        SetProfileOverride(section, key, std::to_string(value).c_str());
    };
    if (options.defaults) {
        set("NumPts", DefaultNumPts);
        set("Density", DefaultDensity);
        set("Type", DefaultType);
        set("Delay", DefaultDelay);
        set("Effect", DefaultEffect);
        set("Tweak", DefaultTweak);
        set(SaverSettings.PasswordKeyName, DefaultPWProtected);
        set("Shifted", DefaultShifted);
    }
    for (const auto& [key, value] : options.overrides) set(key.c_str(), value);
    // Settings read from the file must come from the file the user meant.
    if (!options.defaults)
        if (const std::string error = SettingsDirectoryError(); !error.empty())
            throw std::runtime_error(error);
    ResetSettingsStore();
}

} // namespace vorla::render
