#include "host/web/settings_description.h"

#include "saver/settings_store.h"

#include <cstdint>
#include <string>

namespace vorla::web {
namespace {

enum class Kind { Slider, Choice, Flag };

struct WebSetting {
    const char* key;
    Kind kind;
    int32_t defaultValue;
    int32_t min;
    int32_t max;
    const char* label;
    const char* help;
};

// The setup dialog's sliders, effect buttons and Shifted box, with the store's defaults. The
// password flag has no meaning in a browser and is left out.
const WebSetting Settings[] = {
    {"NumPts", Kind::Slider, DefaultNumPts, 2, 4, "Points", "nodes the pattern is computed from"},
    {"Density", Kind::Slider, DefaultDensity, 1, 100, "Density", "how tightly the colours repeat"},
    {"Type", Kind::Slider, DefaultType, 0, 6, "Type", "pattern type; 6 picks one at random for every image"},
    {"Delay", Kind::Slider, DefaultDelay, 0, 1000, "Image duration", "seconds a finished image is held"},
    {"Tweak", Kind::Slider, DefaultTweak, 1, 1000, "Palette duration", "seconds until the next palette"},
    {"Effect", Kind::Choice, DefaultEffect, 0, 4, "Effect", "how the palette is made and moves"},
    {"Shifted", Kind::Flag, DefaultShifted, 0, 1, "Shifted", "shifted palette channels"},
};
const char* const EffectNames[] = {"Ramp", "Fade", "Smooth", "Coarse", "Random"};

std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Slider:
        return "slider";
    case Kind::Choice:
        return "choice";
    case Kind::Flag:
        return "flag";
    }
    return "slider";
}

} // namespace

std::string SettingsDescriptionJson() {
    std::string json = "[";
    for (const WebSetting& s : Settings) {
        if (json.size() > 1) json += ",";
        json += "{\"key\":" + Quoted(s.key) + ",\"kind\":" + Quoted(KindName(s.kind)) +
                ",\"default\":" + std::to_string(s.defaultValue) + ",\"min\":" + std::to_string(s.min) +
                ",\"max\":" + std::to_string(s.max) + ",\"label\":" + Quoted(s.label) +
                ",\"help\":" + Quoted(s.help);
        if (s.kind == Kind::Choice) {
            json += ",\"choices\":[";
            for (int i = 0; i <= s.max; ++i) json += std::string(i ? "," : "") + Quoted(EffectNames[i]);
            json += "]";
        }
        json += "}";
    }
    return json + "]";
}

} // namespace vorla::web
