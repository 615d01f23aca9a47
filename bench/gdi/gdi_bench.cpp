// The emulated display's share of a timer message: row transfers of up to 3840 pixels and the
// palette animation that follows them.
#include "platform/emu/gdi.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vorla::emu;

// Times the drawing calls of the emulated GDI. Each benchmark first builds a SaverDisplay, which
// resets the emulator, creates the screen, realizes a palette and prepares a one-row DIB, so that
// the timed loops only draw or animate. Both loops call TakeScreenChanges on every pass, so
// collecting the changes is part of the measured time. ResetGdi runs at both ends of a
// SaverDisplay's life and takes no handle, so two of them must not be alive at once.
constexpr int ColourValueCount = 235;

struct SaverDisplay {
    HDC dc = nullptr;
    HPALETTE palette = nullptr;
    std::vector<unsigned char> header;
    std::vector<uint8_t> row;
    std::vector<PALETTEENTRY> entries;

    SaverDisplay(int width, int height, DisplayMode mode) {
        ResetGdi();
        CreateScreen(width, height, mode);
        dc = GetDC(nullptr);
        // LOGPALETTE already declares one entry, so this leaves room for one more than the 235
        // used.
        std::vector<unsigned char> description(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * ColourValueCount);
        auto* log = reinterpret_cast<LOGPALETTE*>(description.data());
        log->palVersion = 0x300;
        log->palNumEntries = ColourValueCount;
        // PC_RESERVED marks an entry as open to AnimatePalette, which leaves unmarked entries
        // alone. The blue value wraps at 256: entry 40 gives 280, stored as 24.
        for (int i = 0; i < ColourValueCount; ++i)
            log->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i * 7), PC_RESERVED};
        palette = CreatePalette(log);
        SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);

        header.assign(sizeof(BITMAPINFOHEADER) + sizeof(WORD) * ColourValueCount, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = width;
        h->biHeight = 1;
        h->biPlanes = 1;
        h->biBitCount = 8;
        h->biCompression = BI_RGB;
        h->biClrUsed = ColourValueCount;
        auto* table = reinterpret_cast<WORD*>(header.data() + sizeof(BITMAPINFOHEADER));
        // With DIB_PAL_COLORS the colour table holds 16-bit indices into the selected palette
        // instead of colours. This one maps each pixel value to the palette entry of the same
        // number.
        for (int i = 0; i < ColourValueCount; ++i) table[i] = WORD(i);

        // DIB rows are padded to a multiple of 4 bytes: a width of 1918 would need 1920.
        row.resize(size_t((width + 3) / 4 * 4));
        // The remainder keeps each pixel inside the 235-entry table: x = 8 gives 248, stored as
        // 13.
        for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t((x * 31) % ColourValueCount);
        entries.assign(log->palPalEntry, log->palPalEntry + ColourValueCount);
    }
    ~SaverDisplay() { ResetGdi(); }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

// One timer message's drawing: five rows, each also at its mirror position.
void TimerMessageRows(benchmark::State& state, DisplayMode mode) {
    const int width = int(state.range(0));
    const int height = width * 9 / 16;
    SaverDisplay display(width, height, mode);
    int y = 0;
    for (auto _ : state) {
        // y carries on from one message to the next and wraps at half the height, so a row and its
        // mirror never meet: at width 640 the height is 360, y runs from 0 to 179 and the mirror
        // from 359 to 180.
        for (int step = 0; step < 5; ++step, y = (y + 1) % (height / 2)) {
            SetDIBitsToDevice(display.dc, 0, y, DWORD(width - 1), 1, 0, 0, 0, 1, display.row.data(),
                              display.info(), DIB_PAL_COLORS);
            SetDIBitsToDevice(display.dc, 0, height - 1 - y, DWORD(width - 1), 1, 0, 0, 0, 1,
                              display.row.data(), display.info(), DIB_PAL_COLORS);
        }
        benchmark::DoNotOptimize(TakeScreenChanges());
    }
    state.SetItemsProcessed(state.iterations() * 10 * (width - 1));
}

void BM_TimerMessageRowsPalette(benchmark::State& state) {
    TimerMessageRows(state, DisplayMode::Palette8);
}
void BM_TimerMessageRowsTrueColour(benchmark::State& state) {
    TimerMessageRows(state, DisplayMode::TrueColour);
}
BENCHMARK(BM_TimerMessageRowsPalette)->Arg(640)->Arg(1920)->Arg(3840);
BENCHMARK(BM_TimerMessageRowsTrueColour)->Arg(640)->Arg(1920)->Arg(3840);

void BM_AnimatePalette(benchmark::State& state) {
    SaverDisplay display(1920, 1080, DisplayMode::Palette8);
    BYTE shift = 0;
    for (auto _ : state) {
        for (PALETTEENTRY& e : display.entries) e.peRed = BYTE(e.peRed + 1 + shift);
        ++shift;
        AnimatePalette(display.palette, 0, ColourValueCount, display.entries.data());
        benchmark::DoNotOptimize(TakeScreenChanges());
    }
}
BENCHMARK(BM_AnimatePalette);

} // namespace

BENCHMARK_MAIN();
