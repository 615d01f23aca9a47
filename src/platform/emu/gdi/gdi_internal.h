// Shared by the GDI emulation's files only: the one screen, the device contexts and the logical
// palettes of the process (objects.cpp holds them; drawing.cpp and screen.cpp use them).
#pragma once

#include "platform/emu/gdi.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vorla::emu::gdi_detail {

constexpr int SystemPaletteSize = 256;
constexpr int StaticLow = 10;   // system slots 0-9 hold the first ten static colours
constexpr int StaticHigh = 246; // system slots 246-255 hold the last ten
constexpr int StaticColourCount = 20;

struct LogicalPalette {
    std::vector<PALETTEENTRY> entries;
    std::vector<uint8_t> slots; // palette display: the system slot of each entry while mapped
    bool mapped = false;        // slots are valid (set by RealizePalette, cleared by UnrealizeObject)
    int selections = 0;         // device contexts that hold it; a selected palette cannot be deleted
    bool stock = false;         // the default palette of the 20 static colours
};

struct DeviceContext {
    HWND window = nullptr; // NULL: the whole screen
    HPALETTE palette = nullptr;
    bool background = false; // the palette was selected with forceBackground
};

struct Screen {
    int width = 0;
    int height = 0;
    DisplayMode mode = DisplayMode::Palette8;
    std::vector<uint8_t> indices; // Palette8
    std::vector<uint32_t> pixels; // TrueColour
    std::array<PALETTEENTRY, SystemPaletteSize> systemPalette{};
    // The entry of the realised foreground palette that owns each system slot, or -1.
    std::array<int, SystemPaletteSize> owner{};
    ScreenChanges changes;
};

struct GdiState {
    bool hasScreen = false;
    Screen screen;
    std::unordered_map<uintptr_t, LogicalPalette> palettes;
    std::unordered_map<uintptr_t, DeviceContext> deviceContexts;
    uintptr_t nextHandle = 0;
    HPALETTE stockPalette = nullptr;
    HPALETTE foreground = nullptr; // the palette last realised in the foreground, or NULL
    GdiCounters counters;
    bool reportPaletteCaps = true;
    WindowRectResolver resolver; // empty: the default (the emulated windows, or the whole screen)
    UINT lastAnimatedFirst = 0;
    std::vector<PALETTEENTRY> lastAnimated;
};

extern GdiState Gdi;

// A fresh handle value, never handed out before since the last reset.
uintptr_t NewHandle();

LogicalPalette* FindPalette(HGDIOBJ handle);
DeviceContext* FindDeviceContext(HDC dc);

// The system palette of a fresh palette display: the 20 static colours, black elsewhere.
void FillDefaultSystemPalette(Screen& screen);

inline uint32_t Rgb(const PALETTEENTRY& e) {
    return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | uint32_t{e.peBlue};
}
inline bool IsStaticSlot(int slot) {
    return slot < StaticLow || slot >= StaticHigh;
}

// Rows y0 .. y1 - 1 of the screen were written.
void MarkRows(int y0, int y1);

// Where a device context draws: its origin on the screen and the visible part of it (screen
// coordinates, right and bottom exclusive). False when nothing of it is visible.
struct Surface {
    int originX = 0;
    int originY = 0;
    RECT clip{};
};
bool ResolveSurface(const DeviceContext& dc, Surface* surface);

// The system slot whose colour is nearest to (r, g, b) among the slots that a colour may be matched
// to: the static colours and the slots of the foreground palette's non-animated entries.
uint8_t NearestSystemSlot(BYTE r, BYTE g, BYTE b);

// Releases the system slots of the foreground palette (they turn black) and forgets it.
void ReleaseForeground();

} // namespace vorla::emu::gdi_detail
