/*
 * Checks how realising a logical palette fills the slots of the 256-entry system palette, and
 * which slot a drawn colour index ends up in. The tests share the fixture's DC: a palette is
 * selected into it, realised, and deselected before it can be deleted. The outcome is read back
 * from the screen view, the slot owners, drawn pixels and the GDI counters.
 */
#include "platform/emu/gdi/gdi_fixture.h"

namespace vorla::emu::testing {
namespace {

using RealisationTest = GdiTest;

TEST_F(RealisationTest, AnimatedEntriesTakeTheFreeSlotsInEntryOrderAndLeaveTheStaticColours) {
    const ScreenView before = ViewScreen();
    // A copy taken before the selection, so the comparison below does not depend on whether the
    // view's pointer still shows the old colours.
    std::vector<PALETTEENTRY> statics(before.systemPalette, before.systemPalette + 256);

    SelectAnimatedPalette();

    const ScreenView view = ViewScreen();
    for (int slot = 0; slot < 256; ++slot) {
        SCOPED_TRACE(slot);
        // Entry e lands in slot e + 10, so entry 0 is in slot 10 and entry 234 in slot 244. Slot
        // 245 is free too, but the palette has only 235 entries, so it keeps its old colour and
        // has no owner.
        if (slot >= 10 && slot < 245) {
            EXPECT_EQ(Rgb(view.systemPalette[slot]), TestColour(slot - 10));
            EXPECT_EQ(SystemSlotOwner(slot), slot - 10);
        } else {
            EXPECT_EQ(Rgb(view.systemPalette[slot]), Rgb(statics[size_t(slot)]));
            EXPECT_EQ(SystemSlotOwner(slot), -1);
        }
    }
    EXPECT_TRUE(TakeScreenChanges().palette);
}

TEST_F(RealisationTest, TheSystemPaletteStartsWithTheTwentyStaticColours) {
    const uint32_t expected[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                   0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                   0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const ScreenView view = ViewScreen();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Rgb(view.systemPalette[i]), expected[i]) << i;
    for (int i = 10; i < 246; ++i) EXPECT_EQ(Rgb(view.systemPalette[i]), 0u) << i;
    // The last ten colours sit at the top: slot 246 takes expected[10] and slot 255 takes
    // expected[19].
    for (int i = 246; i < 256; ++i) EXPECT_EQ(Rgb(view.systemPalette[i]), expected[i - 236]) << i;
}

TEST_F(RealisationTest, SelectingThePreviousPaletteAgainRestoresTheSystemPalette) {
    HPALETTE animated = SelectAnimatedPalette();
    ASSERT_NE(previous, nullptr);
    // Drops the change reported by the selection, so the check at the end answers for the teardown
    // alone.
    TakeScreenChanges();

    // The saver's teardown.
    EXPECT_TRUE(UnrealizeObject(previous));
    // Must come before the DeleteObject below, which fails while the palette is still selected.
    EXPECT_EQ(SelectPalette(dc, previous, FALSE), animated);
    RealizePalette(dc);
    EXPECT_TRUE(DeleteObject(animated));

    const ScreenView view = ViewScreen();
    for (int slot = 10; slot < 246; ++slot) {
        EXPECT_EQ(Rgb(view.systemPalette[slot]), 0u) << slot;
        EXPECT_EQ(SystemSlotOwner(slot), -1) << slot;
    }
    EXPECT_EQ(Rgb(view.systemPalette[255]), 0xFFFFFFu);
    EXPECT_TRUE(TakeScreenChanges().palette);
    // The previous palette is still selected here, so it is not part of this count.
    EXPECT_EQ(GetGdiCounters().livePalettes, 0);
}

TEST_F(RealisationTest, ASelectedPaletteCannotBeDeleted) {
    HPALETTE animated = SelectAnimatedPalette();
    EXPECT_FALSE(DeleteObject(animated));
    EXPECT_EQ(GetGdiCounters().livePalettes, 1);
    SelectPalette(dc, previous, FALSE);
    EXPECT_TRUE(DeleteObject(animated));
    // The handle died with the successful delete, so a second one is refused.
    EXPECT_FALSE(DeleteObject(animated));
}

TEST_F(RealisationTest, ReleasingTheDcDeselectsItsPalette) {
    HPALETTE animated = SelectAnimatedPalette();
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(GetGdiCounters().liveDCs, 0);
    // Succeeds without selecting the previous palette first, because the release already let go of
    // this one.
    EXPECT_TRUE(DeleteObject(animated));
    dc = nullptr;
}

TEST_F(RealisationTest, UnanimatedEntriesShareTheNearestStaticColour) {
    PaletteDescription description(3, 0, [](int i) {
        return i == 0 ? 0xFE0101u : i == 1 ? 0x7F7F7Fu : 0x123456u;
    });
    HPALETTE plain = CreatePalette(description.get());
    SelectPalette(dc, plain, FALSE);
    EXPECT_EQ(RealizePalette(dc), 0u); // no slot is taken
    DrawRow(0, 0, {0, 1, 2});
    EXPECT_EQ(IndexAt(0, 0), 249); // FF0000
    EXPECT_EQ(IndexAt(1, 0), 248); // 808080
    // By squared distance 0x123456 is 4792 from 000080, against 7864 from 008080 and 10424 from
    // black.
    EXPECT_EQ(ScreenPixel(2, 0), 0x000080u);
}

TEST_F(RealisationTest, RealisingTheSamePaletteAgainChangesNothingUntilUnrealised) {
    HPALETTE animated = SelectAnimatedPalette();
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_TRUE(UnrealizeObject(animated));
    // Unrealising forgets the mapping, so all 235 entries are mapped anew instead of none.
    EXPECT_EQ(RealizePalette(dc), 235u);
}

TEST_F(RealisationTest, APaletteWithMoreAnimatedEntriesThanFreeSlotsMatchesTheRest) {
    // Slots 10 to 245 give 236 places for 240 entries. The four left over are white, so their
    // nearest static colour is an exact match in slot 255.
    PaletteDescription description(240, PC_RESERVED,
                                   [](int i) { return i < 236 ? TestColour(i) : 0xFFFFFFu; });
    HPALETTE big = CreatePalette(description.get());
    SelectPalette(dc, big, FALSE);
    EXPECT_EQ(RealizePalette(dc), 236u);
    EXPECT_EQ(SystemSlotOwner(245), 235);
    DrawRow(0, 0, {234, 235, 236, 239});
    EXPECT_EQ(IndexAt(0, 0), 244);
    EXPECT_EQ(IndexAt(1, 0), 245);
    EXPECT_EQ(IndexAt(2, 0), 255); // no slot left: the nearest static colour, white
    EXPECT_EQ(IndexAt(3, 0), 255);
}

TEST_F(RealisationTest, NoDcWithoutAScreenOrForAnUnknownWindow) {
    SetWindowRectResolver([](HWND, RECT*) { return false; });
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
    // A null window needs no resolver, so only the missing screen can make the next GetDC fail.
    DestroyScreen();
    EXPECT_EQ(GetDC(nullptr), nullptr);
}

} // namespace
} // namespace vorla::emu::testing
