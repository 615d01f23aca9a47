#include "host/web/settings_description.h"

#include "settings/settings_table.h"

#include <string>

namespace vorla::host::web {
namespace {

std::string Quoted(const char* text) {
    if (!text) return "null";
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

// As the setup dialog shows them (the table's widget); the page's slider with named values names the
// one it stands at.
const char* Kind(const SettingDescription& s) {
    switch (s.widget) {
    case SettingWidget::Slider:
        return "slider";
    case SettingWidget::Choice:
        return "choice";
    case SettingWidget::CheckBox:
        return "flag";
    }
    return "slider";
}

} // namespace

std::string SettingsDescriptionJson() {
    std::string json = "[";
    for (const SettingDescription& s : Settings) {
        // Passwords belong to the system's screen locker; a page has none to protect.
        if (s.id == SettingId::PWProtected) continue;
        if (json.size() > 1) json += ",";
        json += "{\"key\":" + Quoted(s.key) + ",\"kind\":" + Quoted(Kind(s)) +
                ",\"default\":" + std::to_string(s.defaultValue) + ",\"min\":" + std::to_string(s.low) +
                ",\"max\":" + std::to_string(s.high) + ",\"label\":" + Quoted(s.label) +
                ",\"help\":" + Quoted(s.help) + ",\"unit\":" + Quoted(s.unit);
        if (!s.choices.empty()) {
            json += ",\"choices\":[";
            for (size_t i = 0; i < s.choices.size(); ++i)
                json += std::string(i ? "," : "") + Quoted(s.choices[i].label);
            json += "]";
        }
        json += "}";
    }
    return json + "]";
}

} // namespace vorla::host::web
