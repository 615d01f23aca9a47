// The settings the page's form shows, described once for the page: key, default, range, kind, label
// and help, as JSON. The page builds its form, its URL hash and its presets from this alone.
#pragma once

#include <string>

namespace vorla::host::web {

std::string SettingsDescriptionJson();

} // namespace vorla::host::web
