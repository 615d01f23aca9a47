// What a device context reports about the display.
#include "platform/emu/gdi/gdi_state.h"

namespace vorla::emu {

using namespace gdi_detail;

// Answers capability queries from the current screen's mode and size. The display mode decides
// between palette and true-colour answers, while SetReportPaletteCaps hides only the RC_PALETTE
// bit and leaves the other palette figures as they are.
void SetReportPaletteCaps(bool report) {
    Gdi.reportPaletteCaps = report;
}

int GetDeviceCaps(HDC dc, int index) {
    // Counted before the checks, so failed queries count too.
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
        // Win32 reports -1 for displays deeper than 8 bits per pixel.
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

} // namespace vorla::emu
