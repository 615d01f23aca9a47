#include "host/xscreensaver/vorla_xml.h"

#include "host/xscreensaver/hack_entry.h"
#include "settings/settings_table.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace vorla::host::xscreensaver {
namespace {

// Options of vorla that are no setting but belong on the page, each an on/off check box.
struct PageToggle {
    const char* id;
    const char* label;
    const char* arg;
};
const std::vector<PageToggle> OtherToggles = {
    {"showfps", "Show frame rate", "-fps"},
};

// A range this short is a spin button; a longer one a slider.
constexpr int32_t SpinButtonSpan = 10;

// The last paragraph names the authors and the year, as every stock hack's page does.
const std::string Description =
    std::string(
        R"(A palette-animation screen saver: an 8-bit image of two to four nodes grows from the top and the
bottom toward the middle, and its 235 colours flow and cross-fade without a pixel being redrawn.

Run from xscreensaver, Vorla takes every setting from this page; the settings file that the
setup dialog (vorla -c) writes serves Vorla run on its own.

Written by )") +
    VORLA_AUTHORS + "; " + VORLA_RELEASE_YEAR + ".";

// Each input character is replaced at most once, so the ampersands of the entities written here
// are not escaped again.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The leading space lets calls be chained straight after an element's name or another attribute.
std::string Attribute(const char* name, std::string_view value) {
    return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

std::string Id(const SettingDescription& s) {
    std::string id;
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (const char* c = s.key; *c; ++c)
        id += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return id;
}

// "1000 seconds", "1 second", "27".
std::string Quantity(int32_t value, const char* unit) {
    std::string text = std::to_string(value);
    if (!unit) return text;
    std::string_view u = unit;
    // Only a value of exactly 1 drops the plural s; 0 and 1000 keep it.
    if (value == 1 && u.ends_with('s')) u.remove_suffix(1);
    return text + " " + std::string(u);
}

// What the panel offers for a setting, from the setup dialog's widget: a check box as a boolean; a
// setting whose values have names as the list of them, since the panel's sliders cannot name their
// values (Type, a slider in the dialog, and Effect, its radio buttons); other sliders as sliders, or as
// spin buttons where the range is short.
enum class PanelElement { Slider, SpinButton, Select, Boolean };

PanelElement ElementOf(const SettingDescription& s) {
    if (s.widget == SettingWidget::CheckBox) return PanelElement::Boolean;
    if (!s.choices.empty()) return PanelElement::Select;
    return s.high - s.low >= SpinButtonSpan ? PanelElement::Slider : PanelElement::SpinButton;
}

std::string NumberElement(const SettingDescription& s) {
    const bool slider = ElementOf(s) == PanelElement::Slider;
    std::string xml =
        "    <number" + Attribute("id", Id(s)) + Attribute("type", slider ? "slider" : "spinbutton") +
        Attribute("arg", std::string(s.flag) + " %") + "\n           " + Attribute("_label", s.label);
    if (slider)
        xml += Attribute("_low-label", Quantity(s.low, s.unit)) +
               Attribute("_high-label", Quantity(s.high, s.unit));
    return xml + Attribute("low", std::to_string(s.low)) + Attribute("high", std::to_string(s.high)) +
           Attribute("default", std::to_string(s.defaultValue)) + "/>\n";
}

// The default's option passes nothing, as the stock hacks' pages do: run by xscreensaver, Vorla
// takes the table's default for a setting not passed.
std::string SelectElement(const SettingDescription& s) {
    std::string xml = "    <select" + Attribute("id", Id(s)) + ">\n";
    for (size_t i = 0; i < s.choices.size(); ++i) {
        const SettingChoice& choice = s.choices[i];
        // The choices must stand in value order starting at low: with low 1, the third choice (i =
        // 2) means 3.
        const int32_t value = s.low + static_cast<int32_t>(i);
        xml += "      <option" + Attribute("id", Id(s) + std::to_string(value)) +
               Attribute("_label", choice.label);
        // A choice without a name is passed as its number.
        if (value != s.defaultValue)
            xml += Attribute("arg-set",
                             std::string(s.flag) + " " + (choice.name ? choice.name : std::to_string(value)));
        xml += "/>\n";
    }
    return xml + "    </select>\n";
}

std::string BooleanElement(const char* id, const char* label, const char* arg) {
    return std::string("    <boolean") + Attribute("id", id) + Attribute("_label", label) +
           Attribute("arg-set", arg) + "/>\n";
}

} // namespace

// The choosers and check boxes stand on the left, the sliders on the right.
std::string VorlaXml() {
    std::string left, right;
    for (const SettingDescription& s : Settings) {
        if (!s.flag) continue;
        switch (ElementOf(s)) {
        case PanelElement::Slider:
            right += NumberElement(s);
            break;
        case PanelElement::SpinButton:
            left += NumberElement(s);
            break;
        case PanelElement::Select:
            left += SelectElement(s);
            break;
        case PanelElement::Boolean:
            left += BooleanElement(Id(s).c_str(), s.label, s.flag);
            break;
        }
    }
    for (const PageToggle& t : OtherToggles) left += BooleanElement(t.id, t.label, t.arg);
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "\n"
           "<screensaver name=\"vorla\"" +
           Attribute("_label", HackName) +
           ">\n"
           "\n"
           "  <command" +
           Attribute("arg", HackArguments) +
           "/>\n"
           "\n"
           "  <hgroup>\n"
           "   <vgroup>\n" +
           left +
           "   </vgroup>\n"
           "   <vgroup>\n" +
           right +
           "   </vgroup>\n"
           "  </hgroup>\n"
           "\n"
           "  <_description>\n" +
           Escaped(Description) +
           "\n  </_description>\n"
           "</screensaver>\n";
}

} // namespace vorla::host::xscreensaver
