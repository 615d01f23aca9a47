// Settings given on the command line answer in place of control.ini's keys for this run, whatever the
// file holds, and the file is left as it was.
#include "loop/settings_overrides.h"
#include "platform/win32.h"
#include "settings/image_params.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SettingsOverrides, FlagsWinOverTheFileAndWriteNothing) {
    ResetKernel();
    const auto dir =
        std::filesystem::temp_directory_path() / ("vorla-overrides-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string original = "[Screen Saver.Vorla]\r\nNumPts=3\r\nDensity=50\r\nEffect=2\r\n";
    std::ofstream(dir / "control.ini", std::ios::binary) << original;
    SetSettingsDirectory(dir.string());

    vorla::loop::ApplySettingOverrides(
        {{"Density", "80"}, {"Effect", "1"}, {"Shifted", "1"}, {"Tweak", "7"}});
    ResetSettingsStore();
    LoadResourceStrings();
    LoadSettings();

    EXPECT_EQ(ImageParams.NumPts, 3);   // from the file
    EXPECT_EQ(ImageParams.Density, 80); // from the flags
    EXPECT_EQ(ImageParams.Type, 4);     // the default
    EXPECT_EQ(SaverSettings.Effect, 1);
    EXPECT_EQ(SaverSettings.Shifted, 1);
    EXPECT_EQ(SaverSettings.Tweak, 7);
    EXPECT_EQ(ReadAll(dir / "control.ini"), original);

    ResetKernel(); // the overrides end with the process state
    ResetSettingsStore();
    SetSettingsDirectory(dir.string());
    LoadResourceStrings();
    LoadSettings();
    EXPECT_EQ(ImageParams.Density, 50);
    SetSettingsDirectory("");
    std::filesystem::remove_all(dir);
}

} // namespace
