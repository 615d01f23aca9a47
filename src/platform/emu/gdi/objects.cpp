// The emulated GDI's objects: the state of the one display's device contexts and logical palettes,
// their handles, what a device context reports about the display, the palettes' creation, selection,
// realisation into the system palette, animation and deletion.
#include "platform/emu/gdi/gdi_internal.h"

#if !VORLA_NATIVE_WIN32
#include "platform/emu/user.h"
#endif

namespace vorla::emu {

namespace gdi_detail {

GdiState Gdi;

namespace {

constexpr PALETTEENTRY Entry(uint32_t rgb) {
    return PALETTEENTRY{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb), 0};
}

constexpr std::array<PALETTEENTRY, StaticColourCount> StaticColourTable{
    Entry(0x000000), Entry(0x800000), Entry(0x008000), Entry(0x808000), Entry(0x000080),
    Entry(0x800080), Entry(0x008080), Entry(0xC0C0C0), Entry(0xC0DCC0), Entry(0xA6CAF0),
    Entry(0xFFFBF0), Entry(0xA0A0A4), Entry(0x808080), Entry(0xFF0000), Entry(0x00FF00),
    Entry(0xFFFF00), Entry(0x0000FF), Entry(0xFF00FF), Entry(0x00FFFF), Entry(0xFFFFFF),
};

constexpr uintptr_t FirstHandle = 0x10000;
constexpr uintptr_t HandleStep = 0x10;

} // namespace

void FillDefaultSystemPalette(Screen& screen) {
    screen.systemPalette.fill(PALETTEENTRY{0, 0, 0, 0});
    for (int i = 0; i < StaticLow; ++i) screen.systemPalette[i] = StaticColourTable[i];
    for (int i = StaticHigh; i < SystemPaletteSize; ++i)
        screen.systemPalette[i] = StaticColourTable[i - StaticHigh + StaticLow];
    screen.owner.fill(-1);
}

uintptr_t NewHandle() {
    const uintptr_t handle = Gdi.nextHandle;
    Gdi.nextHandle += HandleStep;
    return handle;
}

LogicalPalette* FindPalette(HGDIOBJ handle) {
    auto it = Gdi.palettes.find(reinterpret_cast<uintptr_t>(handle));
    return it == Gdi.palettes.end() ? nullptr : &it->second;
}

DeviceContext* FindDeviceContext(HDC dc) {
    auto it = Gdi.deviceContexts.find(reinterpret_cast<uintptr_t>(dc));
    return it == Gdi.deviceContexts.end() ? nullptr : &it->second;
}

} // namespace gdi_detail

using namespace gdi_detail;

void ResetGdi() {
    Gdi = GdiState{};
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
[[maybe_unused]] const bool Initialised = (ResetGdi(), true);
} // namespace

// ---- device contexts ----

void SetWindowRectResolver(WindowRectResolver resolver) {
    Gdi.resolver = std::move(resolver);
}

namespace {

bool WindowScreenRect(HWND window, RECT* rect) {
    if (Gdi.resolver) return Gdi.resolver(window, rect);
#if VORLA_NATIVE_WIN32
    // Without a resolver the emulated display stands for the window alone.
    *rect = RECT{0, 0, Gdi.screen.width, Gdi.screen.height};
    return true;
#else
    return EmuWindowScreenRect(window, rect);
#endif
}

LONG Max(LONG a, LONG b) {
    return a > b ? a : b;
}
LONG Min(LONG a, LONG b) {
    return a < b ? a : b;
}

void Intersect(RECT* clip, const RECT& other) {
    *clip = RECT{Max(clip->left, other.left), Max(clip->top, other.top), Min(clip->right, other.right),
                 Min(clip->bottom, other.bottom)};
}

// A child window shows only inside its parents' client areas, as on the system.
void ClipToAncestors(HWND window, RECT* clip) {
#if VORLA_NATIVE_WIN32
    (void)window, (void)clip; // a host's resolver answers for real windows
#else
    if (Gdi.resolver) return;
    constexpr int MaxDepth = 64; // no window chain is deeper; guards against a broken one
    int depth = 0;
    for (HWND parent = GetParent(window); parent && depth < MaxDepth; parent = GetParent(parent), ++depth) {
        RECT area;
        if (EmuWindowScreenRect(parent, &area)) Intersect(clip, area);
    }
#endif
}

} // namespace

namespace gdi_detail {

bool ResolveSurface(const DeviceContext& dc, Surface* surface) {
    if (!Gdi.hasScreen) return false;
    RECT area{0, 0, Gdi.screen.width, Gdi.screen.height};
    if (dc.window && !WindowScreenRect(dc.window, &area)) return false;
    surface->originX = area.left;
    surface->originY = area.top;
    surface->clip = area;
    Intersect(&surface->clip, RECT{0, 0, Gdi.screen.width, Gdi.screen.height});
    if (dc.window) ClipToAncestors(dc.window, &surface->clip);
    return surface->clip.left < surface->clip.right && surface->clip.top < surface->clip.bottom;
}

} // namespace gdi_detail

HDC GetDC(HWND window) {
    if (!Gdi.hasScreen) return nullptr;
    RECT area;
    if (window && !WindowScreenRect(window, &area)) return nullptr;
    LogicalPalette* stock = FindPalette(Gdi.stockPalette);
    const uintptr_t handle = NewHandle();
    Gdi.deviceContexts.emplace(handle, DeviceContext{window, Gdi.stockPalette, false});
    ++stock->selections;
    return reinterpret_cast<HDC>(handle);
}

int ReleaseDC(HWND window, HDC dc) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context || context->window != window) return 0;
    if (LogicalPalette* palette = FindPalette(context->palette)) --palette->selections;
    Gdi.deviceContexts.erase(reinterpret_cast<uintptr_t>(dc));
    return 1;
}

void SetReportPaletteCaps(bool report) {
    Gdi.reportPaletteCaps = report;
}

int GetDeviceCaps(HDC dc, int index) {
    ++Gdi.counters.getDeviceCaps;
    if (!FindDeviceContext(dc) || !Gdi.hasScreen) return 0;
    const bool palette = Gdi.screen.mode == DisplayMode::Palette8;
    switch (index) {
    case RASTERCAPS: {
        int caps = RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHDIB;
        if (palette && Gdi.reportPaletteCaps) caps |= RC_PALETTE;
        return caps;
    }
    case BITSPIXEL:
        return palette ? 8 : 32;
    case PLANES:
        return 1;
    case SIZEPALETTE:
        return palette ? SystemPaletteSize : 0;
    case NUMRESERVED:
        return palette ? StaticColourCount : 0;
    case NUMCOLORS:
        return palette ? StaticColourCount : -1;
    case COLORRES:
        return palette ? 18 : 24;
    case HORZRES:
        return Gdi.screen.width;
    case VERTRES:
        return Gdi.screen.height;
    default:
        return 0;
    }
}

// ---- logical palettes ----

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

// ---- realisation ----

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

// ---- animation ----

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
