// Realising a logical palette: mapping its entries into the system palette of a palette display.
#include "platform/emu/gdi/gdi_state.h"

namespace vorla::emu {

using namespace gdi_detail;

namespace gdi_detail {

namespace {

// A slot that colours may be matched to: static, or held by a foreground entry that never animates.
bool MatchableSlot(int slot, const LogicalPalette* foreground) {
    if (IsStaticSlot(slot)) return true;
    const int entry = Gdi.screen.owner[slot];
    return entry >= 0 && foreground && !(foreground->entries[entry].peFlags & PC_RESERVED);
}

} // namespace

uint8_t NearestSystemSlot(BYTE r, BYTE g, BYTE b) {
    const LogicalPalette* foreground = FindPalette(Gdi.foreground);
    int best = 0;
    long bestDistance = -1;
    for (int slot = 0; slot < SystemPaletteSize; ++slot) {
        if (!MatchableSlot(slot, foreground)) continue;
        const PALETTEENTRY& e = Gdi.screen.systemPalette[slot];
        const long dr = long{e.peRed} - r, dg = long{e.peGreen} - g, db = long{e.peBlue} - b;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = slot;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

void ReleaseForeground() {
    Screen& s = Gdi.screen;
    for (int slot = StaticLow; slot < StaticHigh; ++slot) {
        if (s.owner[slot] < 0) continue;
        s.owner[slot] = -1;
        PALETTEENTRY& e = s.systemPalette[slot];
        if (e.peRed || e.peGreen || e.peBlue) s.changes.palette = true;
        e = PALETTEENTRY{0, 0, 0, 0};
    }
    Gdi.foreground = nullptr;
}

} // namespace gdi_detail

namespace {

// The foreground palette takes the free slots: each animated (PC_RESERVED) or uncollapsible
// (PC_NOCOLLAPSE) entry gets a slot of its own, in entry order; the other entries share the nearest
// matchable colour. Returns how many system slots changed.
UINT RealiseForeground(HPALETTE handle, LogicalPalette& palette) {
    Screen& s = Gdi.screen;
    ReleaseForeground();
    Gdi.foreground = handle;
    palette.slots.assign(palette.entries.size(), 0);
    std::vector<bool> ownSlot(palette.entries.size(), false);
    UINT changed = 0;
    int nextFree = StaticLow;
    for (size_t i = 0; i < palette.entries.size() && nextFree < StaticHigh; ++i) {
        const PALETTEENTRY& e = palette.entries[i];
        if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)) || (e.peFlags & PC_EXPLICIT)) continue;
        const int slot = nextFree++;
        s.owner[slot] = static_cast<int>(i);
        s.systemPalette[slot] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
        palette.slots[i] = static_cast<uint8_t>(slot);
        ownSlot[i] = true;
        ++changed;
    }
    // The rest, and the animated entries that found no free slot, share colours.
    for (size_t i = 0; i < palette.entries.size(); ++i) {
        const PALETTEENTRY& e = palette.entries[i];
        if (ownSlot[i]) continue;
        // An explicit entry names a system slot in the low byte of its index word.
        palette.slots[i] =
            (e.peFlags & PC_EXPLICIT) ? e.peRed : NearestSystemSlot(e.peRed, e.peGreen, e.peBlue);
    }
    if (changed) s.changes.palette = true;
    palette.mapped = true;
    return changed;
}

// A background palette takes no slots: every entry shares the nearest matchable colour.
void RealiseBackground(LogicalPalette& palette) {
    palette.slots.assign(palette.entries.size(), 0);
    for (size_t i = 0; i < palette.entries.size(); ++i) {
        const PALETTEENTRY& e = palette.entries[i];
        palette.slots[i] =
            (e.peFlags & PC_EXPLICIT) ? e.peRed : NearestSystemSlot(e.peRed, e.peGreen, e.peBlue);
    }
    palette.mapped = true;
}

} // namespace

UINT RealizePalette(HDC dc) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context) return GDI_ERROR;
    LogicalPalette* palette = FindPalette(context->palette);
    if (!palette || !Gdi.hasScreen) return GDI_ERROR;
    // A true-colour display has no system palette: colours are resolved when drawn.
    if (Gdi.screen.mode != DisplayMode::Palette8) return 0;
    if (context->background) {
        RealiseBackground(*palette);
        return 0;
    }
    if (Gdi.foreground == context->palette && palette->mapped) return 0;
    return RealiseForeground(context->palette, *palette);
}

} // namespace vorla::emu
