// Logical palettes: creation, selection into device contexts, unrealising and deletion.
#include "platform/emu/gdi/gdi_state.h"

namespace vorla::emu {

using namespace gdi_detail;

namespace {
constexpr WORD PaletteVersion = 0x300;
constexpr WORD MaxPaletteEntries = 1024;
} // namespace

HPALETTE CreatePalette(const LOGPALETTE* description) {
    if (!description || description->palVersion != PaletteVersion || description->palNumEntries == 0 ||
        description->palNumEntries > MaxPaletteEntries)
        return nullptr;
    LogicalPalette palette;
    palette.entries.assign(description->palPalEntry, description->palPalEntry + description->palNumEntries);
    const uintptr_t handle = NewHandle();
    Gdi.palettes.emplace(handle, std::move(palette));
    return reinterpret_cast<HPALETTE>(handle);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
    DeviceContext* context = FindDeviceContext(dc);
    LogicalPalette* selected = FindPalette(palette);
    if (!context || !selected) return nullptr;
    const HPALETTE previous = context->palette;
    if (LogicalPalette* old = FindPalette(previous)) --old->selections;
    ++selected->selections;
    context->palette = palette;
    context->background = forceBackground != FALSE;
    return previous;
}

BOOL UnrealizeObject(HGDIOBJ object) {
    LogicalPalette* palette = FindPalette(object);
    if (!palette) return FALSE;
    // The next realisation maps the palette as if it had never been realised.
    palette->mapped = false;
    return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
    LogicalPalette* palette = FindPalette(object);
    if (!palette) return FALSE;
    if (palette->stock) return TRUE; // deleting a stock object is harmless and does nothing
    if (palette->selections > 0) return FALSE;
    if (Gdi.foreground == static_cast<HPALETTE>(object)) ReleaseForeground();
    Gdi.palettes.erase(reinterpret_cast<uintptr_t>(object));
    return TRUE;
}

} // namespace vorla::emu
