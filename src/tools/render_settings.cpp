#include "tools/render_settings.h"

#include "loop/settings_overrides.h"
#include "platform/win32.h"
#include "settings/settings_store.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorla::render {

void ApplyRenderSettings(const RenderOptions& options) {
    LoadResourceStrings(); // the settings file's name, for the messages below
    std::vector<std::pair<std::string, std::string>> values;
    if (options.defaults)
        for (const SettingDescription& s : Settings)
            values.emplace_back(s.key, std::to_string(s.defaultValue));
    for (const auto& [id, value] : options.overrides)
        values.emplace_back(SettingKey(id), std::to_string(value));
    loop::ApplySettingOverrides(values);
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
