// Image setup and the image cycle through the saver window procedure, on the virtual clock and the
// emulated display.
#include "saver_proc/saver_fixture.h"

#include <set>

namespace {

using ImageCycle = SaverFixture;

// Steps the generator n times at the current tick.
void Steps(int n) {
    for (int i = 0; i < n; ++i) GeneratorStep();
}

TEST_F(ImageCycle, A640x480ImageMirrorsTheUpperHalfAndTakes479Steps) {
    StartUp();
    EXPECT_EQ(PatternGenerator.columns, 639);
    EXPECT_EQ(PatternGenerator.rows, 479);
    // The length of the diagonal with its fraction dropped: sqrt(639 * 639 + 479 * 479) is about
    // 798.6.
    EXPECT_EQ(PatternGenerator.diagonal, 798);
    EXPECT_EQ(PatternGenerator.bitmapInfo->bmiHeader.biWidth, 640);
    SetVirtualTick(StartTick + 10);
    // Each of these steps draws row y and its mirror 479 - y, so 239 steps fill rows 0 to 238 and
    // 241 to 479 and leave the two middle rows black.
    Steps(239);
    for (int y = 0; y <= 238; ++y) ASSERT_EQ(Row(y), Row(479 - y)) << y;
    EXPECT_TRUE(AllBlack(Row(239)));
    EXPECT_TRUE(AllBlack(Row(240)));
    // Stops one step short of 479, to show that the image does not count as complete before its
    // last step.
    Steps(479 - 239 - 1);
    EXPECT_EQ(PatternGenerator.imageComplete, 0u);
    Steps(1);
    EXPECT_EQ(PatternGenerator.imageComplete, 1u);
    EXPECT_EQ(Row(479), Row(0));
    const ScreenView view = ViewScreen();
    for (int y = 0; y < 480; ++y) {
        ASSERT_EQ(view.indices[y * 640 + 639], 0) << y; // the last column stays black
        ASSERT_NE(view.indices[y * 640 + 638], 0) << y;
    }
}

TEST_F(ImageCycle, HoldLastsDelaySecondsFromTheLastRow) {
    WriteSettings({{"Delay", "20"}});
    StartUp();
    const DWORD lastRow = StartTick + 1000;
    SetVirtualTick(lastRow);
    Steps(479);
    ASSERT_EQ(PatternGenerator.imageComplete, 1u);
    EXPECT_EQ(PatternGenerator.holdUntil, lastRow + 20000);

    const std::vector<uint8_t> held = Frame();
    const long transfers = GetGdiCounters().setDIBitsToDevice;
    // The last tick tried is one millisecond before the end of the hold, and even there a step
    // must draw nothing.
    for (DWORD t : {lastRow + 1, lastRow + 10000, lastRow + 19999}) {
        SetVirtualTick(t);
        Steps(5);
    }
    EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, transfers);
    EXPECT_EQ(Frame(), held);
    EXPECT_EQ(PatternGenerator.animator->keepWave, 0u);

    // The first step at the end of the hold starts the next image and draws its row 0 and mirror.
    const Node firstNode = PatternGenerator.nodes[0];
    SetVirtualTick(lastRow + 20000);
    Steps(1);
    // keepWave changes to 1 when the second image begins; it was still 0 during the hold of the
    // first.
    EXPECT_EQ(PatternGenerator.animator->keepWave, 1u);
    // Starting the image and drawing its first row happen in one step, hence a cursor of 1 and two
    // transfers, one for row 0 and one for its mirror.
    EXPECT_EQ(PatternGenerator.rowCursor, 1);
    EXPECT_EQ(PatternGenerator.imageComplete, 0u);
    EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, transfers + 2);
    EXPECT_EQ(Row(0), Row(479));
    EXPECT_FALSE(PatternGenerator.nodes[0].x == firstNode.x && PatternGenerator.nodes[0].y == firstNode.y);
}

TEST_F(ImageCycle, HoldSurvivesTheTickCountWrap) {
    WriteSettings({{"Delay", "20"}});
    // This is 4096 ms before the wrap, so the hold ends at tick 100 + 20000 - 4096 = 16004.
    const DWORD start = 0xFFFFF000u;
    StartUp(640, 480, start);
    SetVirtualTick(start + 100);
    Steps(479);
    ASSERT_LT(PatternGenerator.holdUntil, start); // wrapped past zero
    const long transfers = GetGdiCounters().setDIBitsToDevice;
    // As a number, start + 200 is far above the wrapped holdUntil of 16004, so a plain comparison
    // would end the hold at once. Ticks 0 and 5000 check the time after the wrap.
    for (DWORD t : {start + 200, 0u, 5000u}) {
        SetVirtualTick(t);
        Steps(5);
    }
    EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, transfers);
    SetVirtualTick(start + 100 + 20000);
    Steps(1);
    EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, transfers + 2);
}

TEST_F(ImageCycle, SmallHeights) {
    // At height 3, row 0 goes out with its mirror, row 2, and the middle row goes out alone: 3
    // transfers in 2 steps. At height 2 the single step sends row 0 without a mirror.
    const struct {
        int height;
        int steps;
        long transfers;
    } cases[] = {{3, 2, 3}, {2, 1, 1}};
    for (const auto& c : cases) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        StartUp(640, c.height);
        SetVirtualTick(StartTick + 10);
        const long before = GetGdiCounters().setDIBitsToDevice;
        Steps(c.steps - 1);
        EXPECT_EQ(PatternGenerator.imageComplete, 0u) << c.height;
        Steps(1);
        EXPECT_EQ(PatternGenerator.imageComplete, 1u) << c.height;
        EXPECT_EQ(GetGdiCounters().setDIBitsToDevice - before, c.transfers) << c.height;
        if (c.height == 3) {
            EXPECT_EQ(Row(2), Row(0));
        } else {
            EXPECT_TRUE(AllBlack(Row(1))); // the bottom row is never drawn
        }
    }
}

TEST_F(ImageCycle, WindowsWithoutAnImageAreaDrawNothing) {
    // The generator's columns and rows are one less than the window's size, so a size of 1 leaves
    // nothing to draw in that direction.
    const int sizes[][2] = {{1, 1}, {1, 480}, {640, 1}, {2, 1}};
    for (const auto& s : sizes) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        UseVirtualClock(StartTick);
        CreateScreen(640, 480, DisplayMode::Palette8);
        SetCursorPosition(0, 0);
        window = CreateEmuWindow(nullptr, RECT{0, 0, s[0], s[1]}, ScreenSaverProc);
        ASSERT_NE(window, nullptr);
        // The first WM_ERASEBKGND sets up the image, so it has to come before the timer messages.
        SendMessageA(window, WM_ERASEBKGND, 0, 0);
        for (int k = 1; k <= 10; ++k) TimerAt(StartTick + 10 * k);
        EXPECT_EQ(GetGdiCounters().setDIBitsToDevice, 0) << s[0] << "x" << s[1];
        EXPECT_TRUE(AllBlack(Frame()));
        EXPECT_TRUE(DestroyWindow(window));
        EXPECT_EQ(Allocated(), 0);
    }
}

TEST_F(ImageCycle, RowBufferHoldsAFullScanLine) {
    for (int width : {641, 645, 642, 644, 1}) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        StartUp(width, 40);
        // Scan lines of a DIB are padded to 4 bytes. A bitmap 641 wide needs 644 bytes, more than
        // 641 + 2; one 644 wide needs no padding, and there width + 2 is the larger.
        const int scanLine = (PatternGenerator.bitmapInfo->bmiHeader.biWidth + 3) / 4 * 4;
        const int bytes = scanLine > width + 2 ? scanLine : width + 2;
        // Every byte of a whole scan line (and of width + 2) belongs to the buffer; the address
        // sanitizer stops the test at the first byte that does not.
        unsigned sum = 0;
        for (int i = 0; i < bytes; ++i) sum += PatternGenerator.rowBuffer[i];
        EXPECT_EQ(sum, 0u) << width; // zero-filled, nothing drawn yet
        SetVirtualTick(StartTick + 10);
        Steps(39);
        // Width 1 leaves no columns to draw, so that image never completes.
        EXPECT_EQ(PatternGenerator.imageComplete, width > 1 ? 1u : 0u) << width;
    }
}

// An independent replay of the generator's draws for an image after the first one.
struct Lcg {
    uint32_t state;
    int32_t Draw() {
        // The arithmetic wraps modulo 2^32, and the draw is bits 16 to 30, a value from 0 to
        // 32767. From state 1 the first draw is 41.
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    }
};

TEST_F(ImageCycle, NewImageDrawOrderWithRandomType) {
    WriteSettings({{"Type", "6"}, {"NumPts", "4"}, {"Density", "100"}});
    StartUp();
    std::set<int32_t> counts, types;
    for (int image = 0; image < 60; ++image) {
        // A copy of the generator's state taken before NewImage yields the same draws. The replay
        // has to follow NewImage's order, because one draw taken too early or too late shifts the
        // values after it.
        Lcg lcg{Random.state};
        const uint64_t draws = Random.draws;
        const long palettes = GetGdiCounters().livePalettes;
        NewImage();
        // With Type 6, NumPts and Density act as upper limits: 4 gives 2 to 4 nodes, and 100 gives
        // densities from 5 to 500 in steps of 5.
        const int32_t nodeCount = lcg.Draw() % 3 + 2;
        const int32_t density = (lcg.Draw() % 100) * 5 + 5;
        const int32_t type = lcg.Draw() % 6;
        ASSERT_EQ(PatternGenerator.nodeCount, nodeCount);
        ASSERT_EQ(PatternGenerator.imageDensity, density);
        ASSERT_EQ(PatternGenerator.imageType, type);
        // The constants are rounded to float first, then the product is taken in double and
        // rounded to float once at the end. The exact comparison below depends on this order of
        // rounding.
        const float fx = static_cast<float>(lcg.Draw() * double{1.0f / 32767.0f} * (density * double{0.02f}));
        const float fy = static_cast<float>(lcg.Draw() * double{1.0f / 32767.0f} * (density * double{0.02f}));
        ASSERT_EQ(PatternGenerator.freqX, fx);
        ASSERT_EQ(PatternGenerator.freqY, fy);
        for (int i = 0; i < nodeCount; ++i) {
            ASSERT_EQ(PatternGenerator.nodes[i].x, lcg.Draw() % 639);
            ASSERT_EQ(PatternGenerator.nodes[i].y, lcg.Draw() % 479);
            ASSERT_EQ(PatternGenerator.nodes[i].colour, lcg.Draw() % 235);
        }
        ASSERT_EQ(PatternGenerator.tickInterval, static_cast<uint32_t>(20 + lcg.Draw() % 30));
        // No palette is made and no animator created after the first image.
        ASSERT_EQ(Random.draws - draws, static_cast<uint64_t>(6 + 3 * nodeCount));
        ASSERT_EQ(GetGdiCounters().livePalettes, palettes);
        ASSERT_EQ(PatternGenerator.animator->density, density);
        counts.insert(nodeCount);
        types.insert(type);
    }
    EXPECT_EQ(counts, (std::set<int32_t>{2, 3, 4}));
    EXPECT_EQ(types, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ImageCycle, FixedTypeMakesNoTypeDraws) {
    WriteSettings({{"Type", "2"}, {"NumPts", "3"}, {"Density", "40"}, {"Tweak", "7"}});
    StartUp();
    const uint64_t draws = Random.draws;
    NewImage();
    // Two frequencies, three draws for each of the three nodes, and the tick interval: 12 draws.
    EXPECT_EQ(Random.draws - draws, 2u + 3u * 3u + 1u);
    EXPECT_EQ(PatternGenerator.nodeCount, 3);
    EXPECT_EQ(PatternGenerator.imageDensity, 40);
    EXPECT_EQ(PatternGenerator.imageType, 2);
    EXPECT_EQ(PatternGenerator.animator->duration, 7000u);
    // Delay is not among the settings written above, so this is the hold that applies without one.
    EXPECT_EQ(PatternGenerator.holdMs, 20000u);
}

TEST_F(ImageCycle, FirstImageCreatesTheAnimatorAndItsPalette) {
    ASSERT_NE(CreateSaverWindow(), nullptr);
    // The wave table comes into being with the first image, not with the window.
    EXPECT_EQ(AnimatorModule.WaveTable, nullptr);
    SendMessageA(window, WM_ERASEBKGND, 0, 0);
    ASSERT_NE(PatternGenerator.animator, nullptr);
    EXPECT_NE(AnimatorModule.WaveTable, nullptr);
    EXPECT_EQ(GetGdiCounters().livePalettes, 1);
    EXPECT_NE(PatternGenerator.animator->nextChange, 0u); // NewPalette ran
    EXPECT_EQ(PatternGenerator.firstImageDone, 1u);
    EXPECT_EQ(PatternGenerator.rowCursor, 0);
}

// Values from the file that the generator cannot use are bounded where it uses them; the settings
// themselves keep what was read.
TEST_F(ImageCycle, SettingsOutsideTheirRangesAreBounded) {
    // Node count and density may be drawn at random, so their columns are upper limits. In the
    // second case Density 0 counts as 1 and gives 0 * 5 + 5 = 5; in the last, 1000 counts as 100
    // and gives at most 99 * 5 + 5 = 500. Delay is held between 0 and 1000 seconds, Tweak between
    // 1 and 1000 seconds.
    const struct {
        const char *numPts, *density, *type, *delay, *tweak;
        int32_t nodeCount, imageDensityMax;
        uint32_t holdMs, duration;
    } cases[] = {
        {"9", "50", "0", "5", "5", 4, 50, 5000, 5000},
        {"1", "0", "6", "-3", "0", 2, 5, 0, 1000},
        {"-7", "-4", "7", "5000", "65000", 2, 5, 1000000, 1000000},
        {"5", "1000", "99", "0", "1000", 4, 500, 0, 1000000},
    };
    for (const auto& c : cases) {
        ResetProcess();
        SetSettingsDirectory(settingsDir);
        WriteSettings({{"NumPts", c.numPts},
                       {"Density", c.density},
                       {"Type", c.type},
                       {"Delay", c.delay},
                       {"Tweak", c.tweak}});
        StartUp();
        EXPECT_EQ(ImageParams.NumPts, std::stoi(c.numPts));
        EXPECT_EQ(ImageParams.Density, std::stoi(c.density));
        EXPECT_LE(PatternGenerator.nodeCount, c.nodeCount) << c.numPts;
        EXPECT_GE(PatternGenerator.nodeCount, 2);
        EXPECT_LE(PatternGenerator.imageDensity, c.imageDensityMax) << c.density;
        EXPECT_GE(PatternGenerator.imageDensity, 1);
        EXPECT_EQ(PatternGenerator.holdMs, c.holdMs) << c.delay;
        EXPECT_EQ(PatternGenerator.animator->duration, c.duration) << c.tweak;
        for (int k = 1; k <= 200; ++k) TimerAt(StartTick + 10 * k); // two images with Delay 0
        EXPECT_TRUE(DestroyWindow(window));
    }
}

TEST_F(ImageCycle, NegativeTypeDrawsTheUnchangedBuffer) {
    WriteSettings({{"Type", "-1"}});
    StartUp();
    EXPECT_EQ(PatternGenerator.imageType, -1);
    // The 479 steps have to fit into 96 timer messages, which takes about five steps a message.
    for (int k = 1; k <= 96; ++k) TimerAt(StartTick + 10 * k);
    EXPECT_EQ(PatternGenerator.imageComplete, 1u);
    // Every row shows the zero bytes the buffer started with: one colour everywhere but the last column.
    const std::vector<uint8_t> row0 = Row(0);
    for (int x = 1; x < 639; ++x) ASSERT_EQ(row0[x], row0[0]);
    for (int y = 1; y < 480; ++y) ASSERT_EQ(Row(y), row0) << y;
}

} // namespace

namespace {

// An animator that cannot be built (its first memory block fails): the image is still drawn, no
// animator call is made, and the teardown gives everything back.
TEST_F(ImageCycle, ImageWithoutAnAnimator) {
    ASSERT_NE(CreateSaverWindow(), nullptr);
    // The failure is armed after the window exists, so that the count begins with the blocks of
    // the image set-up.
    FailAllocationAfter(5); // the four generator blocks succeed, the animator's wave table fails
    SendMessageA(window, WM_ERASEBKGND, 0, 0);
    FailAllocationAfter(0);
    ASSERT_TRUE(PatternGenerator.buffersReady);
    EXPECT_EQ(PatternGenerator.animator, nullptr);
    EXPECT_EQ(GetGdiCounters().livePalettes, 0);
    for (int k = 1; k <= 100; ++k) TimerAt(StartTick + 10 * k);
    EXPECT_EQ(PatternGenerator.imageComplete, 1u);
    EXPECT_EQ(GetGdiCounters().animatePalette, 0);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(Allocated(), 0);
}

} // namespace
