/*
 * Checks how AnimatePalette changes the picture on the two kinds of display. On a palette display
 * the pixels store slot numbers, so new entries recolour what is already drawn; on a true-colour
 * display the colour is fixed when a row is drawn and new entries reach later rows alone. The
 * tests draw rows of known values, animate, then compare the pixels and the recorded changes.
 */
#include "platform/emu/gdi/gdi_fixture.h"

namespace vorla::emu::testing {
namespace {

using AnimationTest = GdiTest;

// Builds the array AnimatePalette reads. Its element 0 belongs to the first entry being animated,
// not to palette entry 0.
std::vector<PALETTEENTRY> Entries(int n, uint32_t (*colour)(int)) {
    std::vector<PALETTEENTRY> entries;
    for (int i = 0; i < n; ++i) entries.push_back(Colour(colour(i), PC_RESERVED));
    return entries;
}
// The complement of the test colour. No byte equals its own complement, so an entry that was not
// animated cannot pass for one that was.
uint32_t NewColour(int i) {
    return 0xFFFFFFu - TestColour(i);
}

// Wrapping at 235 keeps each value within the animated palette.
std::vector<uint8_t> AllValues(int n) {
    std::vector<uint8_t> row(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) row[size_t(i)] = uint8_t(i % 235);
    return row;
}

TEST_F(AnimationTest, AnimatingThePaletteRecoloursThePictureWithoutRewritingAPixel) {
    HPALETTE palette = SelectAnimatedPalette();
    DrawRow(0, 3, AllValues(Width));
    const ScreenView view = ViewScreen();
    // A copy is needed because the view points at the screen's own indices, which are read again
    // through it after the animation.
    const std::vector<uint8_t> before(view.indices, view.indices + Width * Height);
    TakeScreenChanges();

    const std::vector<PALETTEENTRY> entries = Entries(235, NewColour);
    EXPECT_TRUE(AnimatePalette(palette, 0, 235, entries.data()));

    EXPECT_EQ(std::vector<uint8_t>(view.indices, view.indices + Width * Height), before);
    for (int x = 0; x < Width; ++x) EXPECT_EQ(ScreenPixel(x, 3), NewColour(x % 235)) << x;
    const ScreenChanges changes = TakeScreenChanges();
    EXPECT_TRUE(changes.palette);
    EXPECT_GE(changes.firstRow, changes.lastRow); // no row was written

    const AnimatedEntries last = LastAnimatedEntries();
    ASSERT_EQ(last.count, 235u);
    EXPECT_EQ(last.first, 0u);
    EXPECT_EQ(Rgb(last.entries[234]), NewColour(234));
    EXPECT_EQ(GetGdiCounters().animatePalette, 1);

    // The same colours again change nothing a presenter must redo.
    AnimatePalette(palette, 0, 235, entries.data());
    EXPECT_FALSE(TakeScreenChanges().any());
}

TEST_F(AnimationTest, OnlyAnimatedEntriesOfTheGivenRangeChange) {
    PaletteDescription description(4, PC_RESERVED, TestColour);
    // The flag must be cleared before CreatePalette, which builds the palette from this
    // description.
    description.entries()[2].peFlags = 0; // an ordinary entry, matched to a static colour
    HPALETTE palette = CreatePalette(description.get());
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    DrawRow(0, 0, {0, 1, 2, 3});
    const uint32_t shared = ScreenPixel(2, 0);

    const std::vector<PALETTEENTRY> entries = Entries(3, NewColour);
    // With four entries and a start of 1, the count of 10 is cut to 3, exactly what the array
    // holds. Its element 0 goes to entry 1 and element 2 to entry 3; element 1 meets the ordinary
    // entry 2 and is passed over.
    EXPECT_TRUE(AnimatePalette(palette, 1, 10, entries.data())); // entries 1-3; the count is cut
    EXPECT_EQ(ScreenPixel(0, 0), TestColour(0));
    EXPECT_EQ(ScreenPixel(1, 0), NewColour(0));
    EXPECT_EQ(ScreenPixel(2, 0), shared);
    EXPECT_EQ(ScreenPixel(3, 0), NewColour(2));
    // The count covers the whole cut range, including the entry that was passed over.
    EXPECT_EQ(LastAnimatedEntries().count, 3u);
    // Entry 4 is one past the end, so nothing is left to animate and the call fails.
    EXPECT_FALSE(AnimatePalette(palette, 4, 1, entries.data()));
}

TEST_F(AnimationTest, BlacknessStaysBlackWhateverThePalette) {
    HPALETTE palette = SelectAnimatedPalette();
    DrawRow(0, 0, AllValues(Width));
    EXPECT_TRUE(PatBlt(dc, 0, 0, Width, Height, BLACKNESS));
    // Animating everything to white would expose a pixel that still refers to an animated slot;
    // BLACKNESS has to store slot 0, the static black.
    const std::vector<PALETTEENTRY> white = Entries(235, [](int) { return 0xFFFFFFu; });
    AnimatePalette(palette, 0, 235, white.data());
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) ASSERT_EQ(IndexAt(x, y), 0) << x << "," << y;
    EXPECT_EQ(ScreenPixel(Width - 1, Height - 1), 0u);
}

TEST_F(AnimationTest, ATrueColourDisplayResolvesColoursWhenDrawnAndIsNotRecoloured) {
    // Replaces the palette screen made by SetUp and renews dc, so the palette must be selected
    // after this line.
    StartScreen(DisplayMode::TrueColour);
    HPALETTE palette = SelectAnimatedPalette();
    EXPECT_EQ(ViewScreen().systemPalette, nullptr);
    DrawRow(0, 0, AllValues(Width));
    TakeScreenChanges();

    const std::vector<PALETTEENTRY> entries = Entries(235, NewColour);
    EXPECT_TRUE(AnimatePalette(palette, 0, 235, entries.data()));
    EXPECT_FALSE(TakeScreenChanges().any());
    for (int x = 0; x < Width; ++x) EXPECT_EQ(ScreenPixel(x, 0), TestColour(x)) << x;

    // A row drawn now shows the new entries.
    DrawRow(0, 1, AllValues(Width));
    for (int x = 0; x < Width; ++x) EXPECT_EQ(ViewScreen().pixels[Width + x], NewColour(x)) << x;
    EXPECT_TRUE(PatBlt(dc, 0, 0, 2, 2, BLACKNESS));
    EXPECT_EQ(ScreenPixel(1, 1), 0u);
    // There is no system palette here, so realising the palette took no slot.
    EXPECT_EQ(SystemSlotOwner(10), -1);
}

TEST_F(AnimationTest, ChangesGatherRowsAndPaletteUntilTaken) {
    HPALETTE palette = SelectAnimatedPalette();
    TakeScreenChanges();
    EXPECT_FALSE(TakeScreenChanges().any());
    DrawRow(0, 7, {1, 2});
    DrawRow(0, 3, {1, 2});
    // A negative height extends upwards from y = 20.
    PatBlt(dc, 0, 20, 4, -2, BLACKNESS); // rows 18 and 19
    ScreenChanges changes = TakeScreenChanges();
    EXPECT_FALSE(changes.palette);
    EXPECT_EQ(changes.firstRow, 3);
    // The changed rows are kept as one span from the lowest to one past the highest, so rows 3, 7,
    // 18 and 19 are reported as 3 to 20, with the untouched rows between them.
    EXPECT_EQ(changes.lastRow, 20);
    const std::vector<PALETTEENTRY> entries = Entries(1, NewColour);
    AnimatePalette(palette, 0, 1, entries.data());
    changes = TakeScreenChanges();
    EXPECT_TRUE(changes.palette);
    EXPECT_FALSE(changes.firstRow < changes.lastRow);

    // A new screen is all new.
    CreateScreen(8, 4, DisplayMode::Palette8);
    changes = TakeScreenChanges();
    EXPECT_TRUE(changes.palette);
    EXPECT_EQ(changes.firstRow, 0);
    EXPECT_EQ(changes.lastRow, 4);
}

} // namespace
} // namespace vorla::emu::testing
