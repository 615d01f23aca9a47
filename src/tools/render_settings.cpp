#include "tools/render_settings.h"

#include "platform/win32.h"
#include "saver/settings_store.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace vorla::render {

namespace fs = std::filesystem;

RenderSettings::~RenderSettings() {
    if (directory_.empty()) return;
    SetSettingsDirectory("");
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

void RenderSettings::Prepare(const RenderOptions& options) {
    // The names of the settings file and section come from the string table, as in the start-up.
    LoadResourceStrings();
    const fs::path userFile = ResolveProfilePath(SaverSettings.SettingsFileName);

    std::string pattern = (fs::temp_directory_path() / "vorla-render-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary settings directory");
    directory_ = pattern;
    const fs::path copy = fs::path(directory_) / userFile.filename();
    std::error_code error;
    if (!options.defaults && fs::exists(userFile, error)) {
        fs::copy_file(userFile, copy, error);
        if (error) throw std::runtime_error("cannot read the settings file " + userFile.string());
    }
    SetSettingsDirectory(directory_);
    for (const auto& [key, value] : options.overrides) {
        const std::string text = std::to_string(value);
        WritePrivateProfileStringA(SaverSettings.SettingsSection, key.c_str(), text.c_str(),
                                   userFile.filename().c_str());
    }
    ResetSettingsStore();
}

} // namespace vorla::render
