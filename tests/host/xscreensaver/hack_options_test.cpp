// The conventions of an xscreensaver hack: -visual's names, and the panel's settings for a run.
#include "host/xscreensaver/hack_options.h"
#include "settings/settings_table.h"

#include <gtest/gtest.h>

using namespace vorla::host::xscreensaver;

namespace {

TEST(HackOptions, VisualNamesAsXscreensaverTakesThem) {
    for (const char* visual : {"default", "Best", "mono", "gray", "grey", "color", "TrueColor", "PseudoColor",
                               "directcolor", "StaticGray", "GrayScale", "StaticColor", "33", "0x21", "0X2a"})
        EXPECT_TRUE(IsVisualName(visual)) << visual;
    for (const char* visual : {"", "truecolour2", "0x", "-1", "0xg1", "12a", "true color", "123456789"})
        EXPECT_FALSE(IsVisualName(visual)) << visual;
}

// Every setting the panel offers, once: as passed, else at the table's default; nothing else.
TEST(HackOptions, ThePanelsDefaultsFillWhatItDidNotPass) {
    const SettingOverrides given = {{"Density", "40"}, {"Effect", "2"}};
    const SettingOverrides all = WithPanelDefaults(given);
    size_t offered = 0;
    for (const SettingDescription& s : Settings) {
        if (!s.flag) continue;
        ++offered;
        int count = 0;
        std::string value;
        for (const auto& [key, v] : all)
            if (key == s.key) ++count, value = v;
        EXPECT_EQ(count, 1) << s.key;
        const std::string expected = s.id == SettingId::Density  ? "40"
                                     : s.id == SettingId::Effect ? "2"
                                                                 : std::to_string(s.defaultValue);
        EXPECT_EQ(value, expected) << s.key;
    }
    EXPECT_EQ(all.size(), offered);
    EXPECT_EQ(WithPanelDefaults({}).size(), offered);
}

} // namespace
