/*
 * Defines the single state object that the emulated display's drawing and palette code share, with
 * the lookups that turn handles into its objects. ResetGdiState rebuilds that state during static
 * initialisation, which relies on Gdi being defined above the initialiser in this file.
 */
#include "platform/emu/gdi/gdi_state.h"

namespace vorla::emu::gdi_detail {

GdiState Gdi;

namespace {

constexpr PALETTEENTRY Entry(uint32_t rgb) {
    return PALETTEENTRY{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb), 0};
}

// Order matters: the first ten fill slots 0-9 and the last ten slots 246-255, which puts black at
// 0 and white at 255, where PatBlt expects them.
constexpr std::array<PALETTEENTRY, StaticColourCount> StaticColourTable{
    Entry(0x000000), Entry(0x800000), Entry(0x008000), Entry(0x808000), Entry(0x000080),
    Entry(0x800080), Entry(0x008080), Entry(0xC0C0C0), Entry(0xC0DCC0), Entry(0xA6CAF0),
    Entry(0xFFFBF0), Entry(0xA0A0A4), Entry(0x808080), Entry(0xFF0000), Entry(0x00FF00),
    Entry(0xFFFF00), Entry(0x0000FF), Entry(0xFF00FF), Entry(0x00FFFF), Entry(0xFFFFFF),
};

constexpr uintptr_t FirstHandle = 0x10000;
constexpr uintptr_t HandleStep = 0x10;

} // namespace

const std::array<PALETTEENTRY, StaticColourCount>& StaticColours() {
    return StaticColourTable;
}

void FillDefaultSystemPalette(Screen& screen) {
    screen.systemPalette.fill(PALETTEENTRY{0, 0, 0, 0});
    for (int i = 0; i < StaticLow; ++i) screen.systemPalette[i] = StaticColourTable[i];
    // Slot 246 takes table entry 10, slot 255 entry 19.
    for (int i = StaticHigh; i < SystemPaletteSize; ++i)
        screen.systemPalette[i] = StaticColourTable[i - StaticHigh + StaticLow];
    screen.owner.fill(-1);
}

// Palettes and device contexts draw from this one counter, so no value names both.
uintptr_t NewHandle() {
    const uintptr_t handle = Gdi.nextHandle;
    Gdi.nextHandle += HandleStep;
    return handle;
}

void ResetGdiState() {
    Gdi = GdiState{};
    // Must precede NewHandle: the fresh state counts from 0, which would make the stock palette's
    // handle null.
    Gdi.nextHandle = FirstHandle;
    LogicalPalette stock;
    stock.entries.assign(StaticColourTable.begin(), StaticColourTable.end());
    stock.stock = true;
    const uintptr_t handle = NewHandle();
    Gdi.palettes.emplace(handle, std::move(stock));
    Gdi.stockPalette = reinterpret_cast<HPALETTE>(handle);
    FillDefaultSystemPalette(Gdi.screen);
}

namespace {
// The state is ready before main: the stock palette exists from the start, as on the system.
[[maybe_unused]] const bool Initialised = (ResetGdiState(), true);
} // namespace

// The pointer survives later insertions, since unordered_map never moves its elements, but not the
// palette's erasure or a reset.
LogicalPalette* FindPalette(HGDIOBJ handle) {
    auto it = Gdi.palettes.find(reinterpret_cast<uintptr_t>(handle));
    return it == Gdi.palettes.end() ? nullptr : &it->second;
}

DeviceContext* FindDeviceContext(HDC dc) {
    auto it = Gdi.deviceContexts.find(reinterpret_cast<uintptr_t>(dc));
    return it == Gdi.deviceContexts.end() ? nullptr : &it->second;
}

void MarkRows(int y0, int y1) {
    if (y0 >= y1) return;
    ScreenChanges& c = Gdi.screen.changes;
    // An empty range means nothing is marked yet. Otherwise one span covers both: 2-5 and 10-12
    // become 2-12.
    if (c.firstRow >= c.lastRow) {
        c.firstRow = y0;
        c.lastRow = y1;
        return;
    }
    if (y0 < c.firstRow) c.firstRow = y0;
    if (y1 > c.lastRow) c.lastRow = y1;
}

} // namespace vorla::emu::gdi_detail
