// AnimatePalette: new colours for a palette's animated entries, on screen at once on a palette display.
#include "platform/emu/gdi/gdi_state.h"

namespace vorla::emu {

using namespace gdi_detail;

BOOL AnimatePalette(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries) {
    ++Gdi.counters.animatePalette;
    LogicalPalette* logical = FindPalette(palette);
    if (!logical || logical->stock || !entries || first >= logical->entries.size()) return FALSE;
    const size_t n = count < logical->entries.size() - first ? count : logical->entries.size() - first;
    Gdi.lastAnimatedFirst = first;
    Gdi.lastAnimated.assign(entries, entries + n);

    Screen& s = Gdi.screen;
    // Only on a palette display do the system slots follow; a true-colour display keeps every pixel.
    const bool onScreen =
        Gdi.hasScreen && s.mode == DisplayMode::Palette8 && Gdi.foreground == palette && logical->mapped;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = first + k;
        PALETTEENTRY& e = logical->entries[i];
        if (!(e.peFlags & PC_RESERVED)) continue; // only animated entries change
        e.peRed = entries[k].peRed;
        e.peGreen = entries[k].peGreen;
        e.peBlue = entries[k].peBlue;
        if (!onScreen) continue;
        const uint8_t slot = logical->slots[i];
        if (s.owner[slot] != static_cast<int>(i)) continue; // found no slot of its own
        PALETTEENTRY& system = s.systemPalette[slot];
        if (system.peRed != e.peRed || system.peGreen != e.peGreen || system.peBlue != e.peBlue) {
            system = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
            s.changes.palette = true;
        }
    }
    return TRUE;
}

} // namespace vorla::emu
