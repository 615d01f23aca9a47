// Shows the emulated palette display in the saver window: the changed rows, re-coloured through the
// emulated system palette, at most once per display refresh.
#pragma once

#include <windows.h>

namespace vorla::win32host {

// How a frame reaches the window: an 8-bit DIB whose colour table is the system palette (GDI does
// the lookup), a 32-bit DIB that we fill by a table lookup, or a 32-bit DIB section kept for the
// window's life that we fill by the lookup and copy with BitBlt.
enum class PresentFormat { Indexed8, Lookup32, Section32 };

void SetPresentFormat(PresentFormat format);

// Shows what changed on the emulated display since the last call (rows drawn, palette animated).
void PresentChanges(HWND window);
// Shows the whole window (after an expose).
void PresentAll(HWND window, HDC dc);

// Time spent presenting, for the diagnostics log.
struct PresentStatistics {
    long frames = 0;
    long fullFrames = 0;
    double seconds = 0;     // all presents
    double fullSeconds = 0; // presents of the whole window
    long unseenFrames = 0;  // frame times passed without a present: nobody could see the window
};
PresentStatistics GetPresentStatistics();
// The name of the kernel that re-colours the window's frames on this processor ("avx512vbmi", ...).
const char* RecolourKernelInUse();
void CountUnseenFrame();

} // namespace vorla::win32host
