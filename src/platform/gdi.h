// Windows only: the GDI palette subset of the saver core, reached through a table of functions.
//
// Today's displays are true-colour, where real GDI palette animation shows a still picture. So the
// host binds this table at start-up either to the real GDI (a real 256-colour display, or when the
// user asks for it) or to the emulated palette display of platform/emu/gdi.h, which it then
// presents. The core keeps calling the plain Win32 names: after <windows.h>, the macros below send
// exactly these calls through the table. Code that includes <windows.h> without this header (the
// host) calls the real functions as usual.
#pragma once

#include "platform/windows_headers.h"

namespace vorla::gdi {

// The real GDI, as plain functions (the table has one calling convention on 32 and 64 bits).
inline HDC RealGetDC(HWND window) {
    return ::GetDC(window);
}
inline int RealReleaseDC(HWND window, HDC dc) {
    return ::ReleaseDC(window, dc);
}
inline int RealGetDeviceCaps(HDC dc, int index) {
    return ::GetDeviceCaps(dc, index);
}
inline HPALETTE RealCreatePalette(const LOGPALETTE* description) {
    return ::CreatePalette(description);
}
inline HPALETTE RealSelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
    return ::SelectPalette(dc, palette, forceBackground);
}
inline UINT RealRealizePalette(HDC dc) {
    return ::RealizePalette(dc);
}
inline BOOL RealAnimatePalette(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries) {
    return ::AnimatePalette(palette, first, count, entries);
}
inline BOOL RealUnrealizeObject(HGDIOBJ object) {
    return ::UnrealizeObject(object);
}
inline BOOL RealDeleteObject(HGDIOBJ object) {
    return ::DeleteObject(object);
}
inline int RealSetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                                 UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                                 UINT colourUse) {
    return ::SetDIBitsToDevice(dc, xDest, yDest, width, height, xSrc, ySrc, startScan, scanLines, bits, info,
                               colourUse);
}
inline BOOL RealPatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    return ::PatBlt(dc, x, y, width, height, rop);
}

struct GdiTable {
    HDC (*GetDC)(HWND);
    int (*ReleaseDC)(HWND, HDC);
    int (*GetDeviceCaps)(HDC, int);
    HPALETTE (*CreatePalette)(const LOGPALETTE*);
    HPALETTE (*SelectPalette)(HDC, HPALETTE, BOOL);
    UINT (*RealizePalette)(HDC);
    BOOL (*AnimatePalette)(HPALETTE, UINT, UINT, const PALETTEENTRY*);
    BOOL (*UnrealizeObject)(HGDIOBJ);
    BOOL (*DeleteObject)(HGDIOBJ);
    int (*SetDIBitsToDevice)(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT, const void*,
                             const BITMAPINFO*, UINT);
    BOOL (*PatBlt)(HDC, int, int, int, int, DWORD);
};

constexpr GdiTable RealGdi{RealGetDC,         RealReleaseDC,         RealGetDeviceCaps,  RealCreatePalette,
                           RealSelectPalette, RealRealizePalette,    RealAnimatePalette, RealUnrealizeObject,
                           RealDeleteObject,  RealSetDIBitsToDevice, RealPatBlt};

// The table in use: the real GDI until the host binds another one, before anything draws.
inline GdiTable Api = RealGdi;

} // namespace vorla::gdi

// The core's GDI calls go through the table. Function-like macros, so that only calls are renamed.
#define GetDC(window) (::vorla::gdi::Api.GetDC(window))
#define ReleaseDC(window, dc) (::vorla::gdi::Api.ReleaseDC(window, dc))
#define GetDeviceCaps(dc, index) (::vorla::gdi::Api.GetDeviceCaps(dc, index))
#define CreatePalette(description) (::vorla::gdi::Api.CreatePalette(description))
#define SelectPalette(dc, palette, force) (::vorla::gdi::Api.SelectPalette(dc, palette, force))
#define RealizePalette(dc) (::vorla::gdi::Api.RealizePalette(dc))
#define AnimatePalette(palette, first, count, entries)                                                       \
    (::vorla::gdi::Api.AnimatePalette(palette, first, count, entries))
#define UnrealizeObject(object) (::vorla::gdi::Api.UnrealizeObject(object))
#define DeleteObject(object) (::vorla::gdi::Api.DeleteObject(object))
#define SetDIBitsToDevice(dc, x, y, w, h, xs, ys, start, lines, bits, info, use)                             \
    (::vorla::gdi::Api.SetDIBitsToDevice(dc, x, y, w, h, xs, ys, start, lines, bits, info, use))
#define PatBlt(dc, x, y, w, h, rop) (::vorla::gdi::Api.PatBlt(dc, x, y, w, h, rop))
