// Settings given for one run (vorla's flags, vorla-render's --set, the page's form): they answer in
// place of control.ini's keys for this process only, and no file is written.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorla::loop {

// (key, decimal value) pairs in the settings section.
void ApplySettingOverrides(const std::vector<std::pair<std::string, std::string>>& overrides);

} // namespace vorla::loop
