// GDI side of the emulated Win32 subset: an emulated display that behaves like a 256-colour Windows
// display (a framebuffer of system-palette indices and a 256-entry system palette with the 20 static
// colours), or like a true-colour one, with device contexts, logical palettes, palette animation,
// 8-bit DIB transfers and PatBlt.
#pragma once

#include "platform/emu/win32_types.h"

#include <cstdint>
#include <functional>

namespace vorla::emu {

// ---- Win32 calls ----
HDC GetDC(HWND window); // NULL: the whole screen
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
HPALETTE CreatePalette(const LOGPALETTE* description);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
BOOL AnimatePalette(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries);
BOOL UnrealizeObject(HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colourUse);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// ---- the display, for hosts and tests (not Win32) ----
enum class DisplayMode {
    Palette8,   // 8 bits per pixel, RC_PALETTE: pixels hold system-palette indices
    TrueColour, // 32 bits per pixel, no RC_PALETTE: colours are resolved when drawn
};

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

// The colour a pixel shows now (0x00RRGGBB), whatever the mode.
uint32_t ScreenPixel(int x, int y);

// Counters for tests: calls of AnimatePalette and GetDeviceCaps since the screen was created.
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
using WindowRectResolver = std::function<bool(HWND, RECT*)>;
void SetWindowRectResolver(WindowRectResolver resolver);

// Puts the GDI emulation back to its process-start state (no screen, no objects).
void ResetGdi();

} // namespace vorla::emu
