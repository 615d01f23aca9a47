/*
 * Turns the emulated screen's palette indices into window pixels and times each draw.
 * PresentChanges and PresentAll both end in DrawRows, which clips the row range to the window and
 * the screen, then hands it to the drawing method for the chosen format. The palette is read
 * afresh on each draw, so no colour table outlives a frame. The section, its DC and the row
 * buffers are kept between draws.
 */
#include "host/win32/win32_presenter.h"

#include "present/recolour.h"
#include "platform/emu/gdi.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorla::host::win32 {
namespace {

// Counter ticks become seconds through the counter's frequency: 50,000 ticks at 10 MHz give 0.005.
double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The 32-bit pixels of the screen's current system palette (the lookup vorla_present fills rows
// from). GDI ignores the top byte of a BI_RGB pixel, so its opaque alpha does no harm.
void BuildLookup(const vorla::emu::ScreenView& view, uint32_t lookup[256]) {
    vorla::present::BuildArgbTable(view.systemPalette, lookup);
}

// The section is copied into the window's surface right after it is filled, so it is filled with
// ordinary stores: it then stays in the cache for that copy (streaming stores would send it to memory
// first, and the copy would read it back from there).
vorla::present::RecolourKernel SectionKernel() {
    using vorla::present::RecolourKernel;
    // Chosen on the first call and kept for the life of the process.
    static const RecolourKernel kernel = vorla::present::RecolourKernelAvailable(RecolourKernel::BytePermute)
                                             ? RecolourKernel::BytePermute
                                             : RecolourKernel::Scalar;
    return kernel;
}

// A 32-bit top-down DIB of width x height: the layout every frame is re-coloured into.
BITMAPINFO TopDownRgb32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The negative height makes row 0 the top one, the same order as the screen's indices. Rows of
    // 32-bit pixels need no padding, so the stride is exactly width * 4.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

void WindowPresenter::DrawIndexed(HDC dc, const vorla::emu::ScreenView& view, int width, int first,
                                  int rows) {
    BITMAPINFOHEADER& header = indexed.header;
    header = BITMAPINFOHEADER{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biClrUsed = 256;
    // RGBQUAD stores blue first and PALETTEENTRY red first, so the channels are copied by name.
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& entry = view.systemPalette[i];
        indexed.colours[i] = RGBQUAD{entry.peBlue, entry.peGreen, entry.peRed, 0};
    }
    const uint8_t* source = view.indices + static_cast<size_t>(first) * view.width;
    int stride = view.width;
    // If the screen's width is a multiple of 4, its rows already meet DIB alignment and are handed
    // to GDI without a copy.
    if (view.width % 4 != 0) {
        // DIB rows are padded to 4 bytes: copy the window's part of each row.
        stride = (width + 3) & ~3;
        rows8.resize(static_cast<size_t>(stride) * rows);
        for (int y = 0; y < rows; ++y)
            std::copy_n(source + static_cast<size_t>(y) * view.width, width,
                        rows8.data() + static_cast<size_t>(y) * stride);
        source = rows8.data();
    }
    // The DIB is declared as wide as the stride, so GDI steps correctly from row to row, while the
    // call below copies only the window's width.
    header.biWidth = stride;
    header.biHeight = -rows; // top-down
    ::StretchDIBits(dc, 0, first, width, rows, 0, 0, width, rows, source,
                    reinterpret_cast<const BITMAPINFO*>(&indexed), DIB_RGB_COLORS, SRCCOPY);
}

void WindowPresenter::DrawLookup(HDC dc, const vorla::emu::ScreenView& view, int width, int first, int rows) {
    uint32_t lookup[256];
    BuildLookup(view, lookup);
    rows32.resize(static_cast<size_t>(width) * rows);
    // The source pointer already stands at the first row, so the row range starts at 0 and rows32
    // holds just the rows drawn.
    vorla::present::RecolourRowsSingle(view.indices + static_cast<size_t>(first) * view.width, view.width,
                                       width, 0, rows, lookup, reinterpret_cast<uint8_t*>(rows32.data()),
                                       width * 4);
    const BITMAPINFO info = TopDownRgb32(width, rows);
    ::StretchDIBits(dc, 0, first, width, rows, 0, 0, width, rows, rows32.data(), &info, DIB_RGB_COLORS,
                    SRCCOPY);
}

bool WindowPresenter::EnsureSection(HDC dc, int width, int height) {
    // The section is rebuilt only when the clipped size changes.
    if (section != nullptr && sectionWidth == width && sectionHeight == height) return true;
    // The old bitmap goes back into the DC first, because GDI does not delete a bitmap that is
    // still selected.
    if (section != nullptr) {
        ::SelectObject(sectionDC, sectionPrevious);
        ::DeleteObject(section);
        ::DeleteDC(sectionDC);
        section = nullptr;
    }
    const BITMAPINFO info = TopDownRgb32(width, height);
    void* bits = nullptr;
    sectionDC = ::CreateCompatibleDC(dc);
    section = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (sectionDC == nullptr || section == nullptr || bits == nullptr) return false;
    sectionPrevious = ::SelectObject(sectionDC, section);
    sectionBits = static_cast<uint32_t*>(bits);
    sectionWidth = width;
    sectionHeight = height;
    return true;
}

void WindowPresenter::DrawSection(HDC dc, const vorla::emu::ScreenView& view, int width, int height,
                                  int first, int rows) {
    // Without a section the same rows are still shown, through the slower lookup path.
    if (!EnsureSection(dc, width, height)) {
        DrawLookup(dc, view, width, first, rows);
        return;
    }
    uint32_t lookup[256];
    BuildLookup(view, lookup);
    // The section covers the whole clipped window, so a row has the same position in it as on the
    // screen. The source is passed from its top with the range first to first + rows, while the
    // destination pointer is already moved to row first.
    vorla::present::RecolourRowsWith(
        SectionKernel(), view.indices, view.width, width, first, first + rows, lookup,
        reinterpret_cast<uint8_t*>(sectionBits + static_cast<size_t>(first) * width), width * 4);
    ::BitBlt(dc, 0, first, width, rows, sectionDC, 0, first, SRCCOPY);
}

// Draws rows first .. last - 1 of the window's part of the screen.
void WindowPresenter::DrawRows(HWND window, HDC dc, int first, int last) {
    const vorla::emu::ScreenView view = vorla::emu::ViewScreen();
    if (view.indices == nullptr || view.systemPalette == nullptr) return;
    RECT client;
    if (!::GetClientRect(window, &client)) return;
    // A window larger or smaller than the screen gets the common top left part, never a scaled
    // picture.
    const int width = std::min<int>(client.right, view.width);
    const int height = std::min<int>(client.bottom, view.height);
    first = std::max(first, 0);
    // Callers pass INT32_MAX for "to the bottom"; in a window 600 rows high on a screen of 768 it
    // becomes 600.
    last = std::min(last, height);
    if (width <= 0 || first >= last) return;

    // The time includes the GdiFlush below, so batched GDI calls are finished before the clock
    // stops. The flush also ensures that GDI is done with the section before the next frame writes
    // to it.
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    switch (format) {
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
    statistics.frames += 1;
    statistics.seconds += seconds;
    // Judged by the rows drawn, so a change that spans the full height counts as a full frame too.
    if (first == 0 && last == height) {
        statistics.fullFrames += 1;
        statistics.fullSeconds += seconds;
    }
}

WindowPresenter::~WindowPresenter() {
    if (section == nullptr) return;
    ::SelectObject(sectionDC, sectionPrevious);
    ::DeleteObject(section);
    ::DeleteDC(sectionDC);
}

void WindowPresenter::SetFormat(PresentFormat chosen) {
    format = chosen;
}

void WindowPresenter::PresentChanges(HWND window) {
    // Taking the changes also clears them, so each is presented once.
    const vorla::emu::ScreenChanges changes = vorla::emu::TakeScreenChanges();
    if (!changes.any()) return;
    HDC dc = ::GetDC(window);
    // A palette change can alter the colour of any pixel though its index stays the same, so all
    // rows are drawn.
    if (changes.palette)
        DrawRows(window, dc, 0, INT32_MAX);
    else
        DrawRows(window, dc, changes.firstRow, changes.lastRow);
    ::ReleaseDC(window, dc);
}

void WindowPresenter::PresentAll(HWND window, HDC dc) {
    DrawRows(window, dc, 0, INT32_MAX);
}

// Names the kernel of the Section32 path, whichever format is set.
const char* RecolourKernelInUse() {
    return vorla::present::RecolourKernelName(SectionKernel());
}

void WindowPresenter::CountUnseenFrame() {
    statistics.unseenFrames += 1;
}

} // namespace vorla::host::win32
