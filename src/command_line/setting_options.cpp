// The command-line options that come from the settings table: vorla's settings flags and
// vorla-render's Key=Value assignments.
#include "command_line/options.h"

namespace vorla::command_line {
namespace {

// One named choice is enough for true, and RangeAndNames then makes a string of every choice's
// name, so a setting must name all its choices or none.
bool HasNamedChoices(const SettingDescription& setting) {
    for (const SettingChoice& choice : setting.choices)
        if (choice.name) return true;
    return false;
}

std::string Range(const SettingDescription& setting) {
    return std::to_string(setting.low) + "-" + std::to_string(setting.high);
}

// "0-4 or ramp, fade, smooth, coarse, random"
std::string RangeAndNames(const SettingDescription& setting) {
    std::string text = Range(setting) + " or ";
    for (size_t i = 0; i < setting.choices.size(); ++i)
        text += (i ? ", " : "") + std::string(setting.choices[i].name);
    return text;
}

// The default is shown by name when the choices have names. The name is found at defaultValue -
// low, so the choices must stand in value order from low, with one for each value up to the
// default.
std::string HelpLine(const SettingDescription& setting) {
    if (HasNamedChoices(setting))
        return std::string(setting.help) + " (" + RangeAndNames(setting) + "; default " +
               setting.choices[static_cast<size_t>(setting.defaultValue - setting.low)].name + ")";
    return std::string(setting.help) + " (" + Range(setting) +
           (setting.unit ? std::string(" ") + setting.unit : "") + ", default " +
           std::to_string(setting.defaultValue) + ")";
}

// A value of the setting by its number within the range, or by a choice's name in any case.
int32_t SettingNumber(const SettingDescription& setting, const std::string& text) {
    // Without names the number alone counts, and RequireInteger words the error; with names the
    // error below lists them too.
    if (!HasNamedChoices(setting))
        return RequireInteger<int32_t>(setting.flag, text, setting.low, setting.high);
    // Only the typed text is lowered, so a choice's name in the table must be lower case to be
    // matched.
    const std::string name = Lower(text);
    // A choice's place gives its value: with low 0 and the names ramp, fade, smooth, "Smooth"
    // matches at i = 2 and yields 0 + 2 = 2.
    for (size_t i = 0; i < setting.choices.size(); ++i)
        if (setting.choices[i].name && name == setting.choices[i].name)
            return setting.low + static_cast<int32_t>(i);
    const std::optional<int32_t> value = ParseInteger<int32_t>(text);
    if (!value || *value < setting.low || *value > setting.high)
        throw BadValue(setting.flag, text, RangeAndNames(setting));
    return *value;
}

} // namespace

std::vector<Option> SettingFlags(const std::function<void(SettingId, int32_t)>& set) {
    std::vector<Option> options;
    for (const SettingDescription& s : Settings) {
        if (!s.flag) continue;
        const SettingId id = s.id;
        if (IsOnOff(s)) {
            const std::string on = s.flag;
            // substr(2) drops the leading "--", so "--name" becomes "--no-name"; the flag in the
            // table must begin with those two dashes.
            const std::string off = "--no-" + on.substr(2);
            // With an empty value text the option takes no argument, so apply receives the
            // spelling that was met, and comparing it with the flag tells on from off.
            options.push_back({on + ", " + off, "", std::string(s.help) + " on or off (default off)",
                               [set, id, on](const std::string& given) { set(id, given == on ? 1 : 0); }});
        } else {
            options.push_back({s.flag, HasNamedChoices(s) ? "N|NAME" : "N", HelpLine(s),
                               [set, &s](const std::string& value) { set(s.id, SettingNumber(s, value)); }});
        }
    }
    return options;
}

// Splits at the first '=', so "Key=1=2" fails as the value "1=2" is no number. The setting's range
// is not checked here, unlike in SettingFlags: the caller gets the number as written.
std::pair<SettingId, int32_t> ParseSettingAssignment(std::string_view option, std::string_view text) {
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) throw BadValue(option, text, "Key=Value");
    const SettingDescription* s = FindSetting(text.substr(0, eq));
    if (!s) throw BadValue(option, text, "Key=Value with Key one of " + SettingKeyList());
    const std::optional<int32_t> value = ParseInteger<int32_t>(text.substr(eq + 1));
    if (!value) throw BadValue(option, text, "Key=Value with a 32-bit decimal Value");
    return {s->id, *value};
}

// Both sides are lowered, so the table can keep mixed-case keys. The result points into the table
// itself and is not to be freed.
const SettingDescription* FindSetting(std::string_view key) {
    const std::string lower = Lower(key);
    for (const SettingDescription& s : Settings)
        if (Lower(s.key) == lower) return &s;
    return nullptr;
}

int32_t SettingValueWithin(const SettingDescription& setting, std::string_view text) {
    const std::optional<int32_t> value = ParseInteger<int32_t>(text);
    if (value) return *value < setting.low ? setting.low : *value > setting.high ? setting.high : *value;
    // ParseInteger's digits, too many for 32 bits.
    const bool negative = !text.empty() && text.front() == '-';
    // ParseInteger gives nullopt for overflow and for non-numbers alike; this tells them apart.
    // "99999999999" gives high and "-99999999999" gives low, while "", "-" and "+5" go on to the
    // throw.
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos)
        return negative ? setting.low : setting.high;
    throw BadValue(setting.key, text,
                   "a number from " + std::to_string(setting.low) + " to " + std::to_string(setting.high));
}

std::string SettingKeyList() {
    std::string list;
    for (const SettingDescription& s : Settings) list += (list.empty() ? "" : ", ") + std::string(s.key);
    return list;
}

} // namespace vorla::command_line
