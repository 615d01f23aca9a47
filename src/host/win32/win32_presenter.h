// Shows the emulated palette display in the saver window: the changed rows, re-coloured through the
// emulated system palette, at most once per display refresh.
#pragma once

#include "platform/emu/gdi.h"

#include "platform/windows_headers.h"

#include <cstdint>
#include <vector>

namespace vorla::host::win32 {

// How a frame reaches the window: an 8-bit DIB whose colour table is the system palette (GDI does
// the lookup), a 32-bit DIB that we fill by a table lookup, or a 32-bit DIB section kept for the
// window's life that we fill by the lookup and copy with BitBlt.
enum class PresentFormat { Indexed8, Lookup32, Section32 };

// Time spent presenting, for the diagnostics log.
struct PresentStatistics {
    long frames = 0;
    long fullFrames = 0;
    double seconds = 0;     // all presents
    double fullSeconds = 0; // presents of the whole window
    long unseenFrames = 0;  // frame times passed without a present: nobody could see the window
};
// The name of the kernel that re-colours the window's frames on this processor ("avx512vbmi", ...).
const char* RecolourKernelInUse();

// The saver window's presenter, owned by the host with the window.
class WindowPresenter {
  public:
    WindowPresenter() = default;
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    void SetFormat(PresentFormat format);
    // Shows what changed on the emulated display since the last call (rows drawn, palette animated).
    void PresentChanges(HWND window);
    // Shows the whole window (after an expose).
    void PresentAll(HWND window, HDC dc);
    const PresentStatistics& Statistics() const { return statistics; }
    void CountUnseenFrame();

  private:
    void DrawIndexed(HDC dc, const vorla::emu::ScreenView& view, int width, int first, int rows);
    void DrawLookup(HDC dc, const vorla::emu::ScreenView& view, int width, int first, int rows);
    bool EnsureSection(HDC dc, int width, int height);
    void DrawSection(HDC dc, const vorla::emu::ScreenView& view, int width, int height, int first, int rows);
    // Draws rows first .. last - 1 of the window's part of the screen.
    void DrawRows(HWND window, HDC dc, int first, int last);

    struct IndexedInfo {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    };
    // The fastest under Wine at 1920x1080: 2.3 ms a frame against 2.8 (Indexed8) and 2.9 (Lookup32).
    PresentFormat format = PresentFormat::Section32;
    IndexedInfo indexed{};
    std::vector<uint8_t> rows8;   // padded copy when the screen's row is not a multiple of 4 bytes
    std::vector<uint32_t> rows32; // the 32-bit frame
    HDC sectionDC = nullptr;      // Section32: a memory DC holding the DIB section
    HBITMAP section = nullptr;
    HGDIOBJ sectionPrevious = nullptr;
    uint32_t* sectionBits = nullptr;
    int sectionWidth = 0;
    int sectionHeight = 0;
    PresentStatistics statistics;
};

} // namespace vorla::host::win32
