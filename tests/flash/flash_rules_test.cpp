#include "flash/flash_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vorla::flash;

constexpr int MsPerFrame = 10;

// One pixel's changes in the second that ends at the last of values, one value per 10 ms frame.
int ChangesOf(const std::vector<double>& values, double delta = LuminanceDelta, double below = DarkerBelow) {
    Changes changes;
    int frame = 0;
    for (double v : values) changes.Take(v, ++frame, delta, below);
    return changes.CountWithin(frame, MsPerFrame);
}

// A square wave between a and b, switching every `every` frames, for 100 frames (one second).
std::vector<double> Wave(double a, double b, int every) {
    std::vector<double> values;
    for (int i = 0; i < 100; ++i) values.push_back((i / every) % 2 ? b : a);
    return values;
}

TEST(FlashRules, LuminanceAndSaturatedRedOfColours) {
    EXPECT_DOUBLE_EQ(Measure({0, 0, 0, 0}).luminance, 0.0);
    EXPECT_NEAR(Measure({255, 255, 255, 0}).luminance, 1.0, 1e-12);
    EXPECT_NEAR(Measure({128, 128, 128, 0}).luminance, 0.2158605, 1e-6);
    EXPECT_NEAR(Measure({255, 0, 0, 0}).red, 320.0, 1e-9);
    EXPECT_EQ(Measure({255, 255, 255, 0}).red, 0.0); // not saturated
    EXPECT_EQ(Measure({200, 150, 0, 0}).red, 0.0);   // R / (R + G + B) below 0.8 in linear light
    EXPECT_GT(Measure({200, 60, 0, 0}).red, 20.0);   // above it
}

TEST(FlashRules, ChangesArePairsOfOpposingSwingsBeyondTheThresholds) {
    const struct {
        const char* what;
        std::vector<double> values;
        int changes;
    } cases[] = {
        {"black and white, 5 Hz", Wave(0.0, 1.0, 10), 9},
        {"a swing of 0.125, the darker state at 0.3", Wave(0.3, 0.425, 10), 9},
        {"a swing of 0.05", Wave(0.3, 0.35, 10), 0},
        {"both states at 0.8 or above", Wave(0.82, 0.98, 10), 0},
        {"a slow rise of 0.6 in steps of 0.01, one change",
         [] {
             std::vector<double> v;
             for (int i = 0; i < 60; ++i) v.push_back(0.1 + 0.01 * i);
             return v;
         }(),
         1},
        {"black and white, 25 Hz", Wave(0.0, 1.0, 2), 49},
    };
    for (const auto& c : cases) EXPECT_EQ(ChangesOf(c.values), c.changes) << c.what;
    EXPECT_EQ(ChangesOf(Wave(0.0, 320.0, 10), RedDelta, 1e9), 9) << "a saturated red on black";
    EXPECT_EQ(ChangesOf(Wave(0.0, 15.0, 10), RedDelta, 1e9), 0) << "a red change of 15";
}

TEST(FlashRules, OnlyChangesOfTheLastSecondCount) {
    Changes changes;
    for (int frame = 1; frame <= 300; ++frame)
        changes.Take(frame <= 100 && (frame / 10) % 2 ? 1.0 : 0.0, frame, LuminanceDelta, DarkerBelow);
    EXPECT_EQ(changes.CountWithin(300, MsPerFrame), 0);
}

// The figure is the most changes that more than a quarter of some field (a ninth of the screen)
// reaches.
TEST(FlashRules, AreaFigureNeedsMoreThanAQuarterOfAField) {
    const int columns = 90, rows = 90; // fields of 30 x 30 cells: a quarter is 225
    for (const auto& [cells, figure] : {std::pair{225, 0}, std::pair{226, 8}, std::pair{900, 8}}) {
        std::vector<int> counts(columns * rows, 0);
        for (int i = 0; i < cells; ++i) counts[(40 + i / 30) * columns + 50 + i % 30] = 8;
        EXPECT_EQ(AreaFigure(counts, columns, rows), figure) << cells << " cells";
    }
    std::vector<int> scattered(columns * rows, 0);
    for (int i = 0; i < columns * rows; i += 5) scattered[i] = 8; // a fifth of every field
    EXPECT_EQ(AreaFigure(scattered, columns, rows), 0);
}

} // namespace
