#include "loop/settings_overrides.h"

#include "platform/win32.h"
#include "resources/resource_ids.h"

namespace vorla::loop {

void ApplySettingOverrides(const std::vector<std::pair<std::string, std::string>>& overrides) {
    // The section's name is a text of the string table, as the settings store reads it.
    char section[40] = {};
    LoadStringA(nullptr, IDS_SETTINGS_SECTION, section, sizeof section);
    for (const auto& [key, value] : overrides) SetProfileOverride(section, key.c_str(), value.c_str());
}

} // namespace vorla::loop
