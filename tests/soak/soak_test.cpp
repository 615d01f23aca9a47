// A long run on the virtual clock, starting one day before the 32-bit millisecond count wraps: images
// keep starting at the pace of the image duration, the palette animates in every virtual hour and
// changes at the pace of the palette duration, and the emulated platform's memory stays flat.
// VORLA_SOAK_DAYS sets the length in virtual days (default 3, which still crosses the wrap);
// VORLA_SOAK_MS_PER_TIMER the virtual milliseconds per timer message (default 1000).
#include "palette/palette_animator.h"
#include "pattern/pattern_generator.h"
#include "platform/win32.h"
#include "settings/random.h"
#include "saver/screen_saver_proc.h"
#include "settings/settings_store.h"
#include "support/reset_every_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t DayMs = 24u * 3600u * 1000u;
constexpr uint32_t HourMs = 3600u * 1000u;
constexpr int Width = 24;
constexpr int Height = 16;
// One image on 24 x 16: rows 0-14 each drawn once, rows 0-6 also at their mirror position.
constexpr long TransfersPerImage = 15 + 7;
constexpr uint32_t DelaySeconds = 20;
constexpr uint32_t TweakSeconds = 5;

unsigned EnvNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? static_cast<unsigned>(std::atoi(text)) : fallback;
}

struct HourCounts {
    long animatePalette = 0;
    long transfers = 0;
    long paletteChanges = 0;
};

class SoakTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vorla-soak-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ResetEveryModule();
        vorla::emu::SetSettingsDirectory(dir_.string());
    }
    void TearDown() override {
        ResetEveryModule();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(SoakTest, DaysAcrossTheTickWrapKeepImagesAndPaletteGoing) {
    const unsigned days = EnvNumber("VORLA_SOAK_DAYS", 3);
    const uint32_t ms = EnvNumber("VORLA_SOAK_MS_PER_TIMER", 1000);
    const uint32_t start = 0u - DayMs; // the count wraps one virtual day in
    const std::pair<const char*, const char*> settings[] = {
        {"NumPts", "3"}, {"Density", "40"}, {"Type", "6"},    {"Delay", "20"},
        {"Effect", "4"}, {"Tweak", "5"},    {"Shifted", "1"}, {"PWProtected", "0"}};
    for (const auto& [key, text] : settings) vorla::emu::SetProfileOverride("Screen Saver.Vorla", key, text);

    vorla::emu::UseVirtualClock(start);
    vorla::emu::CreateScreen(Width, Height, vorla::emu::DisplayMode::Palette8);
    vorla::emu::SetCursorPosition(-1000, -1000); // on so small a display (0, 0) is in the hot corner
    HWND window = vorla::emu::CreateEmuWindow(nullptr, RECT{0, 0, Width, Height}, ScreenSaverProc);
    ASSERT_NE(window, nullptr);
    vorla::emu::SendMessageA(window, WM_ERASEBKGND, 0, 0);
    ASSERT_NE(PatternGenerator.animator, nullptr);
    const long liveAtStart = vorla::emu::LiveAllocations();
    long liveMax = liveAtStart;

    const uint64_t totalMs = uint64_t{days} * DayMs;
    const uint64_t messages = totalMs / ms;
    std::vector<HourCounts> hours(static_cast<size_t>((totalMs + HourMs - 1) / HourMs));
    vorla::emu::GdiCounters last = vorla::emu::GetGdiCounters();
    uint32_t nextChange = PatternGenerator.animator->nextChange;
    uint64_t lastChangeAt = 0;
    long paletteChanges = 0;
    uint64_t shortestChange = UINT64_MAX, longestChange = 0;

    for (uint64_t k = 1; k <= messages; ++k) {
        const uint64_t elapsed = k * ms;
        vorla::emu::SetVirtualTick(static_cast<DWORD>(start + elapsed));
        vorla::emu::SendMessageA(window, WM_TIMER, 0, 0);

        HourCounts& hour = hours[static_cast<size_t>((elapsed - 1) / HourMs)];
        const vorla::emu::GdiCounters now = vorla::emu::GetGdiCounters();
        hour.animatePalette += now.animatePalette - last.animatePalette;
        hour.transfers += now.setDIBitsToDevice - last.setDIBitsToDevice;
        last = now;
        if (PatternGenerator.animator->nextChange != nextChange) {
            nextChange = PatternGenerator.animator->nextChange;
            if (paletteChanges > 0) {
                shortestChange = std::min(shortestChange, elapsed - lastChangeAt);
                longestChange = std::max(longestChange, elapsed - lastChangeAt);
            }
            lastChangeAt = elapsed;
            ++paletteChanges;
            ++hour.paletteChanges;
        }
        if ((k & 0xFFF) == 0) liveMax = std::max(liveMax, vorla::emu::LiveAllocations());
    }
    const long liveAtEnd = vorla::emu::LiveAllocations();

    // Per full hour: an image takes 3 timer messages to draw and is then held for the image duration.
    const double imagePeriodMin = DelaySeconds * 1000.0;
    const double imagePeriodMax = DelaySeconds * 1000.0 + 4.0 * ms;
    int frozenHours = 0, slowImageHours = 0, slowPaletteHours = 0;
    long images = 0, animateCalls = 0;
    for (size_t h = 0; h < hours.size(); ++h) {
        images += hours[h].transfers / TransfersPerImage;
        animateCalls += hours[h].animatePalette;
        if (hours[h].animatePalette == 0) ++frozenHours;
        if ((h + 1) * uint64_t{HourMs} > totalMs) continue; // a last, partial hour
        const double imagesThisHour = static_cast<double>(hours[h].transfers) / TransfersPerImage;
        if (imagesThisHour < HourMs / imagePeriodMax - 1 || imagesThisHour > HourMs / imagePeriodMin + 1)
            ++slowImageHours;
        const double changesMin = HourMs / (TweakSeconds * 1000.0 + ms) - 1;
        if (hours[h].paletteChanges < changesMin ||
            hours[h].paletteChanges > HourMs / (TweakSeconds * 1000.0) + 1)
            ++slowPaletteHours;
    }
    std::printf(
        "soak: %u virtual days at %u ms per timer message from tick %u (wrap after 1 day): %d frozen "
        "hours, %ld images started, %ld palette changes (every %llu-%llu ms), %ld AnimatePalette calls, "
        "live allocations %ld at start, %ld at end, at most %ld\n",
        days, ms, start, frozenHours, images, paletteChanges, static_cast<unsigned long long>(shortestChange),
        static_cast<unsigned long long>(longestChange), animateCalls, liveAtStart, liveAtEnd, liveMax);

    EXPECT_EQ(frozenHours, 0);
    EXPECT_EQ(slowImageHours, 0);
    EXPECT_EQ(slowPaletteHours, 0);
    EXPECT_GE(shortestChange, TweakSeconds * 1000u);
    EXPECT_LE(longestChange, TweakSeconds * 1000u + ms);
    EXPECT_EQ(liveAtEnd, liveAtStart);
    EXPECT_EQ(liveMax, liveAtStart);

    vorla::emu::DestroyWindow(window);
    EXPECT_EQ(vorla::emu::LiveAllocations(), 0);
    vorla::emu::DestroyScreen();
}

} // namespace
