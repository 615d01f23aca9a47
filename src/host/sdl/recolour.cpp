#include "host/sdl/recolour.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace vorla::host {
namespace {

constexpr long kThreadedPixels = 1920L * 1080L;
constexpr unsigned kMaxThreads = 8;

// Eight indices are read as one 64-bit word and written as eight 32-bit stores; the table stays in
// L1 (1 KB), so the loop is bound by stores.
inline void RecolourRow(const uint8_t* src, int width, const uint32_t* table, uint32_t* dst) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, src + x, 8);
        dst[x + 0] = table[eight & 0xFF];
        dst[x + 1] = table[(eight >> 8) & 0xFF];
        dst[x + 2] = table[(eight >> 16) & 0xFF];
        dst[x + 3] = table[(eight >> 24) & 0xFF];
        dst[x + 4] = table[(eight >> 32) & 0xFF];
        dst[x + 5] = table[(eight >> 40) & 0xFF];
        dst[x + 6] = table[(eight >> 48) & 0xFF];
        dst[x + 7] = table[eight >> 56];
    }
    for (; x < width; ++x) dst[x] = table[src[x]];
}

} // namespace

void BuildArgbTable(const PALETTEENTRY* systemPalette, uint32_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = systemPalette[i];
        table[i] = 0xFF000000u | (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | uint32_t{e.peBlue};
    }
}

void RecolourRowsSingle(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                        const uint32_t table[256], uint8_t* dst, int dstPitch) {
    for (int y = firstRow; y < lastRow; ++y)
        RecolourRow(src + static_cast<long>(y) * srcPitch, width, table,
                    reinterpret_cast<uint32_t*>(dst + static_cast<long>(y - firstRow) * dstPitch));
}

void RecolourRows(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                  const uint32_t table[256], uint8_t* dst, int dstPitch) {
    const int rows = lastRow - firstRow;
    if (rows <= 0) return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = std::min({kMaxThreads, cores, static_cast<unsigned>(rows)});
    if (static_cast<long>(width) * rows < kThreadedPixels || threads < 2) {
        RecolourRowsSingle(src, srcPitch, width, firstRow, lastRow, table, dst, dstPitch);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    const int band = (rows + static_cast<int>(threads) - 1) / static_cast<int>(threads);
    for (unsigned t = 1; t < threads; ++t) {
        const int from = firstRow + static_cast<int>(t) * band;
        const int to = std::min(lastRow, from + band);
        if (from >= to) break;
        workers.emplace_back([=] {
            RecolourRowsSingle(src, srcPitch, width, from, to, table,
                               dst + static_cast<long>(from - firstRow) * dstPitch, dstPitch);
        });
    }
    RecolourRowsSingle(src, srcPitch, width, firstRow, std::min(lastRow, firstRow + band), table, dst,
                       dstPitch);
    for (std::thread& w : workers) w.join();
}

} // namespace vorla::host
