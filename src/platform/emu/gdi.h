// GDI side of the emulated Win32 subset: an emulated display that behaves like a 256-colour Windows
// display (a framebuffer of system-palette indices and a 256-entry system palette with the 20 static
// colours), or like a true-colour one, with device contexts, logical palettes, palette animation,
// 8-bit DIB transfers and PatBlt.
#pragma once

#include "platform/emu/win32_types.h"

#include <cstdint>
#include <functional>

// Raster capabilities that a display reports besides RC_PALETTE (the values Win32 gives them).
#ifndef RC_BITBLT
#define RC_BITBLT 0x0001
#endif
#ifndef RC_DI_BITMAP
#define RC_DI_BITMAP 0x0080
#endif
#ifndef RC_DIBTODEV
#define RC_DIBTODEV 0x0200
#endif
#ifndef RC_STRETCHDIB
#define RC_STRETCHDIB 0x2000
#endif

namespace vorla::emu {

// ---- Win32 calls ----
// A device context for a window's client area (NULL: the whole screen), with the default palette of
// the 20 static colours selected. NULL while there is no screen, or for a window the resolver below
// does not know.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
HPALETTE CreatePalette(const LOGPALETTE* description);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
BOOL AnimatePalette(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries);
BOOL UnrealizeObject(HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT colourUse);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// ---- the display, for hosts and tests (not Win32) ----
enum class DisplayMode {
    Palette8,   // 8 bits per pixel, RC_PALETTE: pixels hold system-palette indices
    TrueColour, // 32 bits per pixel, no RC_PALETTE: colours are resolved when drawn
};

// The widest and tallest display there can be; CreateScreen bounds its sides to 1 ... MaxScreenSide.
constexpr int MaxScreenSide = 16384;

// (Re)creates the one display of the process, all black, with the default system palette.
void CreateScreen(int width, int height, DisplayMode mode);
void DestroyScreen();
bool HasScreen();

// What a presenter needs to turn the display into pixels.
struct ScreenView {
    int width = 0;
    int height = 0;
    DisplayMode mode = DisplayMode::Palette8;
    const uint8_t* indices = nullptr;            // Palette8: width * height system-palette indices
    const uint32_t* pixels = nullptr;            // TrueColour: width * height 0x00RRGGBB values
    const PALETTEENTRY* systemPalette = nullptr; // 256 entries (Palette8)
};
ScreenView ViewScreen();

// What changed on the display since the last call: rows drawn (a range of rows) and/or the system
// palette. Taking the changes clears them.
struct ScreenChanges {
    bool palette = false;
    int firstRow = 0; // rows firstRow .. lastRow - 1 were written; empty when firstRow >= lastRow
    int lastRow = 0;
    bool any() const { return palette || firstRow < lastRow; }
};
ScreenChanges TakeScreenChanges();
// Adds what changes says changed to into (the rows as one span from the first to the last).
void MergeChanges(ScreenChanges& into, const ScreenChanges& changes);

// The colour a pixel shows now (0x00RRGGBB), whatever the mode.
uint32_t ScreenPixel(int x, int y);

// The colour a system slot shows comes from this entry of the realised foreground palette, or -1
// (a static colour, a free slot, a true-colour display). A renderer turns the framebuffer back
// into the saver's colour values with it.
int SystemSlotOwner(int slot);

// The entries last handed to AnimatePalette, as handed (at most up to the palette's last entry),
// and the first entry they were for. Empty until the first call since the screen was created.
struct AnimatedEntries {
    UINT first = 0;
    UINT count = 0;
    const PALETTEENTRY* entries = nullptr; // valid until the next AnimatePalette, CreateScreen or ResetGdi
};
AnimatedEntries LastAnimatedEntries();

// Test hook: while false, a palette display leaves RC_PALETTE out of RASTERCAPS, as a display whose
// mode changes under a running program. CreateScreen and ResetGdi set it back to true.
void SetReportPaletteCaps(bool report);

// Counters for tests: calls since the screen was created, and the objects alive now (palettes
// created and not yet deleted; the stock palette is not counted).
struct GdiCounters {
    long animatePalette = 0;
    long getDeviceCaps = 0;
    long setDIBitsToDevice = 0;
    long patBlt = 0;
    long liveDCs = 0;
    long livePalettes = 0;
};
GdiCounters GetGdiCounters();

// Where a window lies on the screen, in screen pixels (its client area). By default this asks the
// emulated windows of platform/emu; a host that draws for windows of a real window system installs
// its own answer.
// The resolver answers false for a window it does not know: GetDC then fails, and drawing on an
// existing DC of that window does nothing. An empty resolver restores the default: off Windows the
// emulated windows' EmuWindowScreenRect, a child clipped to its parents' client areas; on Windows
// the display stands for the window alone. ResetGdi restores the default too.
using WindowRectResolver = std::function<bool(HWND, RECT*)>;
void SetWindowRectResolver(WindowRectResolver resolver);

// Puts the GDI emulation back to its process-start state (no screen, no objects).
void ResetGdi();

} // namespace vorla::emu
