// The page's form offers each setting with the widget the setup dialog gives it, its range and its
// default, and the password flag not at all.
#include "host/web/settings_description.h"
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>

namespace {

// The page's script draws a form element for each of these kinds.
struct Expected {
    SettingId id;
    const char* kind;
};
constexpr Expected Kinds[] = {
    {SettingId::NumPts, "slider"}, {SettingId::Density, "slider"}, {SettingId::Type, "slider"},
    {SettingId::Delay, "slider"},  {SettingId::Effect, "choice"},  {SettingId::Tweak, "slider"},
    {SettingId::Shifted, "flag"},
};

TEST(SettingsDescription, EachSettingWithTheDialogsWidgetRangeAndDefault) {
    const std::string json = vorla::host::web::SettingsDescriptionJson();
    for (const Expected& e : Kinds) {
        const SettingDescription& s = Setting(e.id);
        const std::string entry = std::string("{\"key\":\"") + s.key + "\",\"kind\":\"" + e.kind +
                                  "\",\"default\":" + std::to_string(s.defaultValue) +
                                  ",\"min\":" + std::to_string(s.low) + ",\"max\":" + std::to_string(s.high) +
                                  ",";
        EXPECT_NE(json.find(entry), std::string::npos) << entry << " in " << json;
    }
    EXPECT_EQ(json.find("PWProtected"), std::string::npos) << json;
    const std::regex key("\"key\":");
    EXPECT_EQ(std::distance(std::sregex_iterator(json.begin(), json.end(), key), std::sregex_iterator()),
              static_cast<long>(std::size(Kinds)));
}

} // namespace
