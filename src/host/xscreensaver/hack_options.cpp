/*
 * Turns the standard hack options into parsing callbacks and completes the settings of a panel
 * run. Of the options, -display alone stores something; -visual checks its value through
 * IsVisualName and drops it, and the rest do nothing. WithPanelDefaults puts table defaults ahead
 * of the given settings and leaves those unaltered.
 */
#include "host/xscreensaver/hack_options.h"

#include "settings/settings_table.h"

#include <cctype>

namespace vorla::host::xscreensaver {

// The -display callback holds a reference to display, so that string must outlive the returned
// options.
std::vector<command_line::Option> HackStandardOptions(std::string& display) {
    return {
        {"-display, --display", "NAME", "the X display to run on (\":0\"), in place of $DISPLAY",
         [&display](const std::string& name) {
             if (name.empty()) throw command_line::BadValue("-display", name, "an X display name (\":0\")");
             display = name;
         }},
        {"-mono", "", "accepted and ignored: the animation is of colours, drawn on any visual",
         [](const std::string&) {}},
        {"-install, -noinstall", "",
         "accepted and ignored: a window that needs a colour map of its own gets one (see --colour-map)",
         [](const std::string&) {}},
        {"-visual", "VISUAL",
         "accepted and ignored once checked (default, best, mono, gray, color, a visual class such as "
         "TrueColor, or a visual id): the saver picks its visual itself",
         [](const std::string& visual) {
             if (!IsVisualName(visual))
                 throw command_line::BadValue(
                     "-visual", visual,
                     "a visual: default, best, mono, gray, color, a class such as TrueColor, "
                     "or a visual id");
         }},
    };
}

bool IsVisualName(const std::string& text) {
    static const char* const Names[] = {"default",     "best",        "mono",      "monochrome",
                                        "gray",        "grey",        "color",     "colour",
                                        "staticgray",  "staticgrey",  "grayscale", "greyscale",
                                        "staticcolor", "pseudocolor", "truecolor", "directcolor"};
    const std::string lower = command_line::Lower(text);
    for (const char* name : Names)
        if (lower == name) return true;
    // A visual id: decimal digits, or 0x and hex digits.
    const bool hex = lower.size() > 2 && lower[0] == '0' && lower[1] == 'x';
    // A bare "0x" is too short to count as hex, so it is tested as decimal and fails at the x.
    const std::string digits = hex ? lower.substr(2) : lower;
    // "0x1234abcd" has eight digits after its prefix and passes; a ninth would fail.
    if (digits.empty() || digits.size() > 8) return false;
    for (char c : digits)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                  : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    return true;
}

SettingOverrides WithPanelDefaults(const SettingOverrides& given) {
    SettingOverrides all;
    for (const SettingDescription& s : Settings) {
        // A setting without a flag gets no default here, but one present in given is still copied
        // at the end.
        if (!s.flag) continue; // not on the panel
        bool passed = false;
        for (const auto& [key, value] : given) passed = passed || key == s.key;
        if (!passed) all.emplace_back(s.key, std::to_string(s.defaultValue));
    }
    // Appended whole and in order, so a key given twice stays twice, after the defaults.
    all.insert(all.end(), given.begin(), given.end());
    return all;
}

} // namespace vorla::host::xscreensaver
