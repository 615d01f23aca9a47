/*
 * Tests the path of the settings between control.ini and the global ImageParams and SaverSettings.
 * Each test starts from reset modules and a new directory; loading the resource strings supplies
 * the file, section and key names that the later calls use. Files are planted or read back as raw
 * bytes, so the tests fix the exact text on disk as well as the values in memory.
 */
#include "settings/settings_store.h"
#include "settings/image_params.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetKernel();
        ResetSettingsStore();
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer; the name it
        // leaves there is the directory used.
        std::string pattern = ::testing::TempDir() + "vorla-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        SetSettingsDirectory(dir);
        LoadResourceStrings();
    }
    void TearDown() override {
        ResetKernel();
        ResetSettingsStore();
        std::filesystem::remove_all(dir);
    }
    void PlantIni(const std::string& bytes) const {
        // Opening truncates the file, so each call replaces its whole content; the temporary
        // stream closes at the end of the statement, before any load reads it.
        std::ofstream(dir + "/control.ini", std::ios::binary) << bytes;
    }
    std::string IniBytes() const {
        std::ifstream in(dir + "/control.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string dir;
};

TEST_F(SettingsStoreTest, NamesComeFromTheStringTable) {
    EXPECT_STREQ(SaverSettings.PasswordKeyName, "PWProtected");
    EXPECT_STREQ(SaverSettings.SettingsFileName, "control.ini");
    EXPECT_STREQ(SaverSettings.SettingsSection, "Screen Saver.Vorla");
    for (const SettingDescription& s : Settings) EXPECT_STREQ(SettingKey(s.id), s.key); // PWProtected's too
}

TEST_F(SettingsStoreTest, WithoutAFileEverySettingTakesItsDefault) {
    LoadSettings();
    EXPECT_EQ(ImageParams.NumPts, 2);
    EXPECT_EQ(ImageParams.Density, 27);
    EXPECT_EQ(ImageParams.Type, 4);
    EXPECT_EQ(ImageParams.Delay, 20);
    EXPECT_EQ(SaverSettings.Effect, 4);
    EXPECT_EQ(SaverSettings.Tweak, 5);
    EXPECT_EQ(SaverSettings.PWProtected, 0);
    EXPECT_EQ(SaverSettings.Shifted, 0);
}

TEST_F(SettingsStoreTest, ValuesAreTakenAsTheyComeAndTheSixteenBitOnesWrap) {
    struct Case {
        const char* line;
        int32_t numPts, delay;
        uint16_t effect, tweak;
        int32_t pwProtected;
    };
    // One line per case, so the other columns must return to their defaults. Effect=65536 wraps to
    // 0 and Tweak=-1 to 65535, while Delay=4294967295 becomes -1 in 32 signed bits. Keys match in
    // any case, with spaces allowed around the equals sign.
    const Case cases[] = {
        {"Tweak=65541", 2, 20, 4, 5, 0},     {"Effect=65536", 2, 20, 0, 5, 0},
        {"NumPts=7", 7, 20, 4, 5, 0},        {"Delay=4294967295", 2, -1, 4, 5, 0},
        {"Tweak=-1", 2, 20, 4, 65535, 0},    {"PWProtected=1", 2, 20, 4, 5, 1},
        {"pwprotected = 3", 2, 20, 4, 5, 3},
    };
    for (const Case& c : cases) {
        PlantIni(std::string("[Screen Saver.Vorla]\n") + c.line + "\n");
        LoadSettings();
        EXPECT_EQ(ImageParams.NumPts, c.numPts) << c.line;
        EXPECT_EQ(ImageParams.Delay, c.delay) << c.line;
        EXPECT_EQ(SaverSettings.Effect, c.effect) << c.line;
        EXPECT_EQ(SaverSettings.Tweak, c.tweak) << c.line;
        EXPECT_EQ(SaverSettings.PWProtected, c.pwProtected) << c.line;
    }
}

TEST_F(SettingsStoreTest, WriteSettingWritesUnsignedDecimalText) {
    struct Case {
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {{1000, "1000"}, {0, "0"}, {0xFFFFFFFFu, "4294967295"}, {0x80000000u, "2147483648"}};
    for (const Case& c : cases) {
        WriteSetting(SaverSettings.SettingsFileName, SaverSettings.SettingsSection, "Delay", c.value);
        // Still a single Delay line after every write: a repeated key is replaced, not appended.
        EXPECT_EQ(IniBytes(), std::string("[Screen Saver.Vorla]\nDelay=") + c.text + "\n");
    }
}

TEST_F(SettingsStoreTest, WriteSettingsWritesTheEightInOrderAndTheyLoadBack) {
    // Foreign comments and sections must survive the write byte for byte.
    PlantIni("; mine\n[Other]\nx=1\n");
    // Tweak keeps 16 bits, so 66536 - 65536 = 1000 is what gets written.
    const std::pair<SettingId, int32_t> values[] = {
        {SettingId::NumPts, 3},      {SettingId::Density, 100}, {SettingId::Type, 6},
        {SettingId::Delay, -1},      {SettingId::Effect, 1},    {SettingId::Tweak, 66536},
        {SettingId::PWProtected, 1}, {SettingId::Shifted, 1},
    };
    for (const auto& [id, value] : values) SetSettingValue(id, value);
    WriteSettings();
    EXPECT_EQ(
        IniBytes(),
        "; mine\n[Other]\nx=1\n\n[Screen Saver.Vorla]\nNumPts=3\nDensity=100\nType=6\nDelay=4294967295\n"
        "Effect=1\nTweak=1000\nPWProtected=1\nShifted=1\n");
    // Clears the values in memory, so those checked below can only come from the file; the names
    // must be loaded again before LoadSettings.
    ResetSettingsStore();
    LoadResourceStrings();
    LoadSettings();
    EXPECT_EQ(ImageParams.NumPts, 3);
    EXPECT_EQ(ImageParams.Density, 100);
    EXPECT_EQ(ImageParams.Type, 6);
    EXPECT_EQ(ImageParams.Delay, -1);
    EXPECT_EQ(SaverSettings.Effect, 1);
    EXPECT_EQ(SaverSettings.Tweak, 1000);
    EXPECT_EQ(SaverSettings.PWProtected, 1);
    EXPECT_EQ(SaverSettings.Shifted, 1);
}

TEST_F(SettingsStoreTest, AFailedWriteChangesNothingInMemory) {
    LoadSettings();
    // Nothing can be created under /proc, even by root, so the write fails for any user.
    SetSettingsDirectory("/proc/vorla-cannot-exist");
    WriteSetting(SaverSettings.SettingsFileName, SaverSettings.SettingsSection, "NumPts", 4);
    EXPECT_EQ(ImageParams.NumPts, 2);
}

} // namespace
