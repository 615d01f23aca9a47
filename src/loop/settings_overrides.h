// Settings given on the command line: they answer for this run only, in place of control.ini's keys.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorla::host {

void ApplySettingOverrides(const std::vector<std::pair<std::string, std::string>>& overrides);

} // namespace vorla::host
