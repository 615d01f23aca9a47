#include "tools/render_settings.h"

#include "platform/win32.h"
#include "saver/settings_store.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vorla::render {

void ApplyRenderSettings(const RenderOptions& options) {
    // The section and key names come from the string table, as in the start-up.
    LoadResourceStrings();
    const char* section = SaverSettings.SettingsSection;
    auto set = [section](SettingId id, int32_t value) {
        SetProfileOverride(section, SettingKey(id), std::to_string(value).c_str());
    };
    if (options.defaults)
        for (const SettingDescription& s : Settings) set(s.id, s.defaultValue);
    for (const auto& [id, value] : options.overrides) set(id, value);
    // Settings read from the file must come from the file the user meant.
    if (!options.defaults) {
        if (const std::string error = SettingsDirectoryError(); !error.empty())
            throw std::runtime_error(error);
        // A file that cannot be read gives the defaults, as in the saver, and says so as the saver does.
        if (const std::string problem = ProfileFileError(SaverSettings.SettingsFileName); !problem.empty())
            std::fprintf(stderr, "vorla-render: %s; using the default settings\n", problem.c_str());
    }
    ResetSettingsStore();
}

} // namespace vorla::render
