// What xscreensaver asks of a hack beyond drawing into its window: the options every stock hack
// takes, and a run whose settings are the ones its settings panel shows.
#pragma once

#include "command_line/options.h"

#include <string>
#include <utility>
#include <vector>

namespace vorla::host::xscreensaver {

// -display D (into display), -mono, -install, -noinstall and -visual V, as every hack takes them; the
// ones that cannot apply to the saver are checked and ignored, and their help says so.
std::vector<command_line::Option> HackStandardOptions(std::string& display);

// Whether text names a visual as -visual takes it: default, best, mono, gray, color, a visual class
// (TrueColor, ...) in any case, or a visual id in decimal or 0x hex.
bool IsVisualName(const std::string& text);

using SettingOverrides = std::vector<std::pair<std::string, std::string>>;

// The settings of a run that xscreensaver started: every setting its panel offers (each that has a
// flag), the ones the panel passed as given and the others at the table's default, which is the
// panel's (vorla.xml is made from the table), so that control.ini decides none of them.
SettingOverrides WithPanelDefaults(const SettingOverrides& given);

} // namespace vorla::host::xscreensaver
