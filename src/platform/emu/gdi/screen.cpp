// The one display of the process and its changes: its creation, what hosts and tests see of it, and
// the rows and palette changes that drawing leaves for a presenter to collect.
#include "platform/emu/gdi/gdi_internal.h"

#if !VORLA_NATIVE_WIN32
#include "platform/emu/user.h"
#endif

#include <algorithm>

namespace vorla::emu {

using namespace gdi_detail;

namespace {
// Clamps a side to 1..MaxScreenSide, so a zero or negative size gives a one-pixel side and the
// pixel buffer is not empty.
int BoundedSide(int side) {
    return side < 1 ? 1 : (side > MaxScreenSide ? MaxScreenSide : side);
}
} // namespace

// Also replaces a screen that already exists. Palettes and device contexts survive, but each
// palette must be realised again before its slots count.
void CreateScreen(int width, int height, DisplayMode mode) {
    Screen& s = Gdi.screen;
    s.width = BoundedSide(width);
    s.height = BoundedSide(height);
    s.mode = mode;
    const size_t count = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    // Both buffers are emptied first because only the one for the new mode is filled.
    s.indices.clear();
    s.pixels.clear();
    if (mode == DisplayMode::Palette8)
        s.indices.assign(count, 0);
    else
        s.pixels.assign(count, 0);
    FillDefaultSystemPalette(s);
    // A new system palette: every palette maps itself afresh at its next realisation.
    for (auto& [handle, palette] : Gdi.palettes) palette.mapped = false;
    Gdi.foreground = nullptr;
    Gdi.reportPaletteCaps = true;
    Gdi.counters = GdiCounters{};
    Gdi.lastAnimated.clear();
    Gdi.lastAnimatedFirst = 0;
    Gdi.hasScreen = true;
    // Everything is new to a presenter.
    s.changes = ScreenChanges{true, 0, s.height};
#if !VORLA_NATIVE_WIN32
    SetDesktopSize(s.width, s.height);
#endif
}

// Palettes keep their mapped flag here; RealizePalette refuses to run without a screen, and
// CreateScreen clears the flags.
void DestroyScreen() {
    Screen& s = Gdi.screen;
    s.indices = {};
    s.pixels = {};
    s.width = 0;
    s.height = 0;
    s.changes = ScreenChanges{};
    FillDefaultSystemPalette(s);
    Gdi.foreground = nullptr;
    Gdi.hasScreen = false;
}

bool HasScreen() {
    return Gdi.hasScreen;
}

// The view points into the screen's own buffers, so take a new one after CreateScreen or
// DestroyScreen.
ScreenView ViewScreen() {
    ScreenView view;
    if (!Gdi.hasScreen) return view;
    const Screen& s = Gdi.screen;
    view.width = s.width;
    view.height = s.height;
    view.mode = s.mode;
    if (s.mode == DisplayMode::Palette8) {
        view.indices = s.indices.data();
        view.systemPalette = s.systemPalette.data();
    } else {
        view.pixels = s.pixels.data();
    }
    return view;
}

namespace gdi_detail {

// Drawing calls this for the rows it wrote; the palette calls set changes.palette themselves.
void MarkRows(int y0, int y1) {
    // Rows are half-open and kept as one span: marking 2..5 and then 10..12 leaves 2..12,
    // including untouched rows between.
    if (y0 >= y1) return;
    ScreenChanges& c = Gdi.screen.changes;
    // An empty span is replaced, not widened, since its bounds would otherwise pull in rows nobody
    // drew.
    if (c.firstRow >= c.lastRow) {
        c.firstRow = y0;
        c.lastRow = y1;
        return;
    }
    if (y0 < c.firstRow) c.firstRow = y0;
    if (y1 > c.lastRow) c.lastRow = y1;
}

} // namespace gdi_detail

// Reading also resets the record, so a second caller sees only what changed since the first.
ScreenChanges TakeScreenChanges() {
    const ScreenChanges changes = Gdi.screen.changes;
    Gdi.screen.changes = ScreenChanges{};
    return changes;
}

void MergeChanges(ScreenChanges& into, const ScreenChanges& changes) {
    // Merged before the row test, so that a change of palette alone is not lost.
    into.palette = into.palette || changes.palette;
    if (changes.firstRow >= changes.lastRow) return;
    if (into.firstRow < into.lastRow) {
        into.firstRow = std::min(into.firstRow, changes.firstRow);
        into.lastRow = std::max(into.lastRow, changes.lastRow);
    } else {
        into.firstRow = changes.firstRow;
        into.lastRow = changes.lastRow;
    }
}

uint32_t ScreenPixel(int x, int y) {
    const Screen& s = Gdi.screen;
    if (!Gdi.hasScreen || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x);
    if (s.mode == DisplayMode::TrueColour) return s.pixels[at];
    // The colour is looked up at read time, so AnimatePalette can change the result without any
    // index being rewritten.
    return Rgb(s.systemPalette[s.indices[at]]);
}

GdiCounters GetGdiCounters() {
    GdiCounters counters = Gdi.counters;
    // Live counts come from the tables, so they stay right after CreateScreen zeroes the counters.
    counters.liveDCs = static_cast<long>(Gdi.deviceContexts.size());
    counters.livePalettes = static_cast<long>(Gdi.palettes.size()) - 1; // not the stock palette
    return counters;
}

// Answers an entry index in the foreground palette, where 0 is a valid owner; -1 means none.
int SystemSlotOwner(int slot) {
    if (!Gdi.hasScreen || slot < 0 || slot >= SystemPaletteSize) return -1;
    return Gdi.screen.owner[slot];
}

// The pointer refers to stored entries that the next successful AnimatePalette or CreateScreen
// overwrites or clears.
AnimatedEntries LastAnimatedEntries() {
    AnimatedEntries last;
    last.first = Gdi.lastAnimatedFirst;
    last.count = static_cast<UINT>(Gdi.lastAnimated.size());
    last.entries = Gdi.lastAnimated.empty() ? nullptr : Gdi.lastAnimated.data();
    return last;
}

} // namespace vorla::emu
