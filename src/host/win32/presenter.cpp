/*
 * Shows the emulated palette screen in a window by turning its colour indices into bitmaps GDI can
 * draw. PresentChanges draws the rows reported as changed and PresentAll draws everything into a
 * DC the caller supplies. Both go through DrawRows, which clips to the window, picks a drawing
 * path by the current format and times it. Buffers, the DIB section and the counters sit in one
 * static state without a lock, so calls must not overlap.
 */
#include "host/win32/presenter.h"

#include "present/recolour.h"
#include "platform/emu/gdi.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorla::win32host {
namespace {

// Laid out as a BITMAPINFO with a full colour table: the colours must follow the header directly,
// since DrawIndexed casts this to BITMAPINFO, which itself declares a single entry.
struct IndexedInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

struct PresenterState {
    // The fastest under Wine at 1920x1080: 2.3 ms a frame against 2.8 (Indexed8) and 2.9 (Lookup32).
    PresentFormat format = PresentFormat::Section32;
    IndexedInfo indexed{};
    std::vector<uint8_t> rows8;   // padded copy when the screen's row is not a multiple of 4 bytes
    std::vector<uint32_t> rows32; // the 32-bit frame
    HDC sectionDC = nullptr;      // Section32: a memory DC holding the DIB section
    HBITMAP section = nullptr;
    // The bitmap the memory DC held at first; it has to go back in before the section can be
    // deleted.
    HGDIOBJ sectionPrevious = nullptr;
    uint32_t* sectionBits = nullptr;
    int sectionWidth = 0;
    int sectionHeight = 0;
    PresentStatistics statistics;
};
PresenterState Presenter;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Leaves the colour conversion to GDI: the indices go out as an 8-bit bitmap with the system
// palette as its colour table, rebuilt on each call.
void DrawIndexed(HDC dc, const vorla::emu::ScreenView& view, int width, int first, int rows) {
    BITMAPINFOHEADER& header = Presenter.indexed.header;
    header = BITMAPINFOHEADER{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& entry = view.systemPalette[i];
        Presenter.indexed.colours[i] = RGBQUAD{entry.peBlue, entry.peGreen, entry.peRed, 0};
    }
    const uint8_t* source = view.indices + static_cast<size_t>(first) * view.width;
    int stride = view.width;
    // The test is on the screen's row, not the window's: a row of 1024 is used in place, whatever
    // the window's width. With a screen and window 1366 wide, each row is copied into (1366 + 3) &
    // ~3 = 1368 bytes.
    if (view.width % 4 != 0) {
        // DIB rows are padded to 4 bytes: copy the window's part of each row.
        stride = (width + 3) & ~3;
        Presenter.rows8.resize(static_cast<size_t>(stride) * rows);
        for (int y = 0; y < rows; ++y)
            std::copy_n(source + static_cast<size_t>(y) * view.width, width,
                        Presenter.rows8.data() + static_cast<size_t>(y) * stride);
        source = Presenter.rows8.data();
    }
    // The bitmap's width is the stride, so that GDI steps from row to row correctly; the call
    // below still draws just width pixels of each row.
    header.biWidth = stride;
    header.biHeight = -rows; // top-down
    ::StretchDIBits(dc, 0, first, width, rows, 0, 0, width, rows, source,
                    reinterpret_cast<const BITMAPINFO*>(&Presenter.indexed), DIB_RGB_COLORS, SRCCOPY);
}

// The 32-bit pixels of the screen's current system palette (the lookup vorla_recolour fills rows
// from). GDI ignores the top byte of a BI_RGB pixel, so its opaque alpha does no harm.
void BuildLookup(const vorla::emu::ScreenView& view, uint32_t lookup[256]) {
    vorla::host::BuildArgbTable(view.systemPalette, lookup);
}

void DrawLookup(HDC dc, const vorla::emu::ScreenView& view, int width, int first, int rows) {
    uint32_t lookup[256];
    BuildLookup(view, lookup);
    Presenter.rows32.resize(static_cast<size_t>(width) * rows);
    // The source already starts at row first, so the rows count from 0 here and land at the start
    // of rows32.
    vorla::host::RecolourRowsSingle(view.indices + static_cast<size_t>(first) * view.width, view.width, width, 0,
                                    rows, lookup, reinterpret_cast<uint8_t*>(Presenter.rows32.data()), width * 4);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::StretchDIBits(dc, 0, first, width, rows, 0, 0, width, rows, Presenter.rows32.data(), &info,
                    DIB_RGB_COLORS, SRCCOPY);
}

// Makes the section match the size exactly, reusing it while the size stays the same. A new size
// replaces it, and its old pixels are lost.
bool EnsureSection(HDC dc, int width, int height) {
    if (Presenter.section != nullptr && Presenter.sectionWidth == width && Presenter.sectionHeight == height)
        return true;
    if (Presenter.section != nullptr) {
        ::SelectObject(Presenter.sectionDC, Presenter.sectionPrevious);
        ::DeleteObject(Presenter.section);
        ::DeleteDC(Presenter.sectionDC);
        Presenter.section = nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // Negative for top-down rows, so that row y starts at sectionBits + y * width, as DrawSection
    // assumes.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Presenter.sectionDC = ::CreateCompatibleDC(dc);
    Presenter.section = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (Presenter.sectionDC == nullptr || Presenter.section == nullptr || bits == nullptr) return false;
    Presenter.sectionPrevious = ::SelectObject(Presenter.sectionDC, Presenter.section);
    Presenter.sectionBits = static_cast<uint32_t*>(bits);
    Presenter.sectionWidth = width;
    Presenter.sectionHeight = height;
    return true;
}

// The section is copied into the window's surface right after it is filled, so it is filled with
// ordinary stores: it then stays in the cache for that copy (streaming stores would send it to memory
// first, and the copy would read it back from there).
vorla::host::RecolourKernel SectionKernel() {
    using vorla::host::RecolourKernel;
    static const RecolourKernel kernel = vorla::host::RecolourKernelAvailable(RecolourKernel::BytePermute)
                                             ? RecolourKernel::BytePermute
                                             : RecolourKernel::Scalar;
    return kernel;
}

void DrawSection(HDC dc, const vorla::emu::ScreenView& view, int width, int height, int first, int rows) {
    if (!EnsureSection(dc, width, height)) {
        DrawLookup(dc, view, width, first, rows);
        return;
    }
    uint32_t lookup[256];
    BuildLookup(view, lookup);
    // Unlike in DrawLookup, the source is the whole screen and the rows are absolute, while the
    // destination pointer is already moved to row first. The BitBlt then copies just the rows
    // filled here, so older rows in the section are never shown.
    vorla::host::RecolourRowsWith(
        SectionKernel(), view.indices, view.width, width, first, first + rows, lookup,
        reinterpret_cast<uint8_t*>(Presenter.sectionBits + static_cast<size_t>(first) * width), width * 4);
    ::BitBlt(dc, 0, first, width, rows, Presenter.sectionDC, 0, first, SRCCOPY);
}

// Draws rows first .. last - 1 of the window's part of the screen.
void DrawRows(HWND window, HDC dc, int first, int last) {
    const vorla::emu::ScreenView view = vorla::emu::ViewScreen();
    if (view.indices == nullptr || view.systemPalette == nullptr) return;
    RECT client;
    if (!::GetClientRect(window, &client)) return;
    const int width = std::min<int>(client.right, view.width);
    const int height = std::min<int>(client.bottom, view.height);
    first = std::max(first, 0);
    // Callers pass INT32_MAX for "to the end". In a window 600 rows high, changed rows 590 to 700
    // become 590 to 600; rows 650 to 700 leave nothing, and the call returns without counting a
    // frame.
    last = std::min(last, height);
    if (width <= 0 || first >= last) return;

    // The GdiFlush before the second reading makes GDI's batched calls finish within the measured
    // time.
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    switch (Presenter.format) {
    case PresentFormat::Indexed8:
        DrawIndexed(dc, view, width, first, last - first);
        break;
    case PresentFormat::Lookup32:
        DrawLookup(dc, view, width, first, last - first);
        break;
    case PresentFormat::Section32:
        DrawSection(dc, view, width, height, first, last - first);
        break;
    }
    ::GdiFlush();
    ::QueryPerformanceCounter(&end);

    const double seconds = Seconds(start, end);
    Presenter.statistics.frames += 1;
    Presenter.statistics.seconds += seconds;
    // Judged after clipping, so a row change that happens to cover the window's whole height
    // counts as a full frame too.
    if (first == 0 && last == height) {
        Presenter.statistics.fullFrames += 1;
        Presenter.statistics.fullSeconds += seconds;
    }
}

} // namespace

void SetPresentFormat(PresentFormat format) {
    Presenter.format = format;
}

// Taking the changes starts a new record, so each change is reported once. A new palette can
// recolour pixels whose indices stayed the same, hence every row is drawn then.
void PresentChanges(HWND window) {
    const vorla::emu::ScreenChanges changes = vorla::emu::TakeScreenChanges();
    if (!changes.any()) return;
    HDC dc = ::GetDC(window);
    if (changes.palette)
        DrawRows(window, dc, 0, INT32_MAX);
    else
        DrawRows(window, dc, changes.firstRow, changes.lastRow);
    ::ReleaseDC(window, dc);
}

// Leaves the recorded changes alone, so the next PresentChanges may draw the same rows again.
void PresentAll(HWND window, HDC dc) {
    DrawRows(window, dc, 0, INT32_MAX);
}

// Names the kernel of the Section32 path, whichever format is set.
const char* RecolourKernelInUse() {
    return vorla::host::RecolourKernelName(SectionKernel());
}

PresentStatistics GetPresentStatistics() {
    return Presenter.statistics;
}

// Kept apart from frames and seconds, so averages over drawn frames are not affected.
void CountUnseenFrame() {
    Presenter.statistics.unseenFrames += 1;
}

} // namespace vorla::win32host
