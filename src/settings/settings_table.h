// The eight persisted settings, described once: the key each is stored under in the settings
// section, its default, the range the setup dialog allows (to which the pattern generator and the
// palette animator bound it where they use it), and how the command lines, their help and the
// xscreensaver entry offer it. The table's order is the order in which the settings are read and
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

// The pattern types, as the Type setting numbers them. Random, and every value above it, draws one
// of the six drawn types (and the nodes and density) anew for every image; a negative type draws
// nothing.
enum class PatternType : int32_t {
    DistanceXor = 0,
    WeightedMean = 1,
    DistanceSum = 2,
    Interference = 3,
    DistanceOr = 4,
    Field = 5,
    Random = 6,
};
inline constexpr int32_t DrawnPatternTypeCount = static_cast<int32_t>(PatternType::Random);

// The palette effects, as the Effect setting numbers them.
enum class PaletteEffect : uint16_t { Ramp = 0, Fade = 1, Smooth = 2, Coarse = 3, Random = 4 };

enum class SettingId { NumPts, Density, Type, Delay, Effect, Tweak, PWProtected, Shifted };

// A value of a setting that has a name of its own: the first choice is the setting's lowest value,
// the next one the value above it, and so on.
struct SettingChoice {
    const char* name;  // how a command line may spell it; nullptr: by its number only
    const char* label; // how a chooser shows it
};

// How the setup dialog offers a setting, and from it every other form that shows the settings (the
// page's form, xscreensaver's panel): a slider with its value box, a choice of its named values (radio
// buttons), or a check box, off (0) or on (1).
enum class SettingWidget { Slider, Choice, CheckBox };

struct SettingDescription {
    SettingId id;
    const char* key; // PWProtected's key is read from the string table (string 1000), which holds this text
    int32_t defaultValue;
    int32_t low; // the range the setup dialog allows
    int32_t high;
    SettingWidget widget;
    const char* flag;  // vorla's option; an on/off setting also has "--no-..."; nullptr: none
    const char* label; // the name a user sees for it
    const char* help;  // what it does, in a few words, for --help
    const char* unit;  // of the value ("seconds"), or nullptr
    std::span<const SettingChoice> choices = {};
};

// In the order of PatternType.
inline constexpr SettingChoice PatternTypeChoices[] = {
    {nullptr, "Distance XOR"},   {nullptr, "Colour-weighted mean"}, {nullptr, "Distance sum"},
    {nullptr, "Interference"},   {nullptr, "Distance OR"},          {nullptr, "Field"},
    {nullptr, "Random pattern"},
};

static_assert(std::size(PatternTypeChoices) == static_cast<size_t>(PatternType::Random) + 1);

// In the order of PaletteEffect.
inline constexpr SettingChoice PaletteEffectChoices[] = {
    {"ramp", "Ramp"},
    {"fade", "Fade"},
    {"smooth", "Smooth"},
    {"coarse", "Coarse"},
    {"random", "Random effect"},
};
static_assert(std::size(PaletteEffectChoices) == static_cast<size_t>(PaletteEffect::Random) + 1);

inline constexpr SettingDescription Settings[] = {
    {SettingId::NumPts, "NumPts", 2, 2, 4, SettingWidget::Slider, "--num-pts", "Number of Nodes",
     "nodes of an image", nullptr},
    {SettingId::Density, "Density", 27, 1, 100, SettingWidget::Slider, "--density", "Color Density",
     "colour density of the image and of the palette waves", nullptr},
    {SettingId::Type, "Type", 4, 0, 6, SettingWidget::Slider, "--type", "Vorla Type",
     "pattern type; 6 draws nodes, density and type anew for every image", nullptr, PatternTypeChoices},
    {SettingId::Delay, "Delay", 20, 0, 1000, SettingWidget::Slider, "--delay", "Image Duration",
     "how long a finished image is held", "seconds"},
    {SettingId::Effect, "Effect", 4, 0, 4, SettingWidget::Choice, "--effect", "Palette Effect",
     "how the colours move and change", nullptr, PaletteEffectChoices},
    {SettingId::Tweak, "Tweak", 5, 1, 1000, SettingWidget::Slider, "--tweak", "Palette Duration",
     "how long one palette lasts before the next fades in", "seconds"},
    {SettingId::PWProtected, "PWProtected", 0, 0, 1, SettingWidget::CheckBox, nullptr, "Password Protected",
     "kept for the setup dialog; the system's screen locker asks for passwords", nullptr},
    {SettingId::Shifted, "Shifted", 0, 0, 1, SettingWidget::CheckBox, "--shifted", "Shifted",
     "shifted palette channels", nullptr},
};

// What Vorla says of passwords wherever one could be asked for (`vorla -a`, the setup dialog's "Set
// Password..."): the saver keeps the flag, and the system's screen locker owns the passwords.
inline constexpr char PasswordOwnerNote[] =
    "passwords belong to the system's screen locker (e.g. xscreensaver or your desktop's lock screen); "
    "there is nothing to set here";

constexpr const SettingDescription& Setting(SettingId id) {
    return Settings[static_cast<size_t>(id)];
}

// Whether the setting is a check box: off (0) or on (1).
constexpr bool IsOnOff(const SettingDescription& setting) {
    return setting.widget == SettingWidget::CheckBox;
}

// value held within the range of the setting.
constexpr int32_t BoundedSetting(SettingId id, int32_t value) {
    const SettingDescription& s = Setting(id);
    return value < s.low ? s.low : value > s.high ? s.high : value;
}

static_assert(
    [] {
        for (size_t i = 0; i < std::size(Settings); ++i) {
            const SettingDescription& s = Settings[i];
            if (static_cast<size_t>(s.id) != i) return false;
            if (s.low > s.defaultValue || s.defaultValue > s.high) return false;
            if (!s.choices.empty() && s.choices.size() != static_cast<size_t>(s.high - s.low + 1))
                return false;
            if (s.widget == SettingWidget::Choice && s.choices.empty()) return false;
            if (s.widget == SettingWidget::CheckBox && (s.low != 0 || s.high != 1 || !s.choices.empty()))
                return false;
        }
        return std::size(Settings) == 8;
    }(),
    "every setting stands at the place of its id, with its default in its range, a choice for each value "
    "and a widget that can show it");
static_assert(Setting(SettingId::Effect).low == static_cast<int32_t>(PaletteEffect::Ramp) &&
              Setting(SettingId::Effect).high == static_cast<int32_t>(PaletteEffect::Random));
