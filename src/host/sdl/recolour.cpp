#include "host/sdl/recolour.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <thread>
#include <vector>

namespace vorla::host {
namespace {

// Waking the workers costs about as much as a 1080p frame takes on one core: only larger frames split.
constexpr long kThreadedPixels = 2560L * 1440L;
// Streaming stores pay off once the output (4 bytes a pixel) is well beyond the last-level cache.
constexpr long kStreamingPixels = 2560L * 1440L;
constexpr unsigned kMaxThreads = 4; // bound by memory bandwidth beyond a few threads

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

#ifdef __SSE2__
// For frames far larger than the caches: streaming stores write whole lines without first reading
// them, which saves a third of the memory traffic. Scalar stores up to 16-byte alignment, then four
// pixels per streaming store.
inline void RecolourRowStreaming(const uint8_t* src, int width, const uint32_t* table, uint32_t* dst) {
    int x = 0;
    for (; x < width && (reinterpret_cast<uintptr_t>(dst + x) & 15) != 0; ++x) dst[x] = table[src[x]];
    for (; x + 8 <= width; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, src + x, 8);
        const __m128i low = _mm_set_epi32(
            static_cast<int>(table[(eight >> 24) & 0xFF]), static_cast<int>(table[(eight >> 16) & 0xFF]),
            static_cast<int>(table[(eight >> 8) & 0xFF]), static_cast<int>(table[eight & 0xFF]));
        const __m128i high = _mm_set_epi32(
            static_cast<int>(table[eight >> 56]), static_cast<int>(table[(eight >> 48) & 0xFF]),
            static_cast<int>(table[(eight >> 40) & 0xFF]), static_cast<int>(table[(eight >> 32) & 0xFF]));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), low);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x + 4), high);
    }
    for (; x < width; ++x) dst[x] = table[src[x]];
}
#endif

} // namespace

void BuildArgbTable(const PALETTEENTRY* systemPalette, uint32_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = systemPalette[i];
        table[i] = 0xFF000000u | (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | uint32_t{e.peBlue};
    }
}

namespace {

void RecolourBand(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                  const uint32_t* table, uint8_t* dst, int dstPitch, bool streaming) {
#ifdef __SSE2__
    if (streaming) {
        for (int y = firstRow; y < lastRow; ++y)
            RecolourRowStreaming(
                src + static_cast<long>(y) * srcPitch, width, table,
                reinterpret_cast<uint32_t*>(dst + static_cast<long>(y - firstRow) * dstPitch));
        _mm_sfence(); // the streamed lines are visible before the frame is handed on
        return;
    }
#else
    (void)streaming;
#endif
    for (int y = firstRow; y < lastRow; ++y)
        RecolourRow(src + static_cast<long>(y) * srcPitch, width, table,
                    reinterpret_cast<uint32_t*>(dst + static_cast<long>(y - firstRow) * dstPitch));
}

bool Streams(int width, int rows) {
    return static_cast<long>(width) * rows >= kStreamingPixels;
}

} // namespace

void RecolourRowsSingle(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                        const uint32_t table[256], uint8_t* dst, int dstPitch) {
    RecolourBand(src, srcPitch, width, firstRow, lastRow, table, dst, dstPitch,
                 Streams(width, lastRow - firstRow));
}

namespace {

// Worker threads that stay for the life of the process: starting threads for every frame costs more
// than re-colouring a 1080p frame. Each job splits the rows into one band per worker plus the caller.
struct RecolourPool {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> workers;
    uint64_t generation = 0;
    int busy = 0;
    bool stopping = false;
    // The job of the current generation.
    const uint8_t* src = nullptr;
    int srcPitch = 0, width = 0, firstRow = 0, lastRow = 0, band = 0, dstPitch = 0;
    const uint32_t* table = nullptr;
    uint8_t* dst = nullptr;
    bool streaming = false;

    ~RecolourPool() {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& w : workers) w.join();
    }

    void RunBand(int index) const {
        const int from = firstRow + index * band;
        const int to = std::min(lastRow, from + band);
        if (from < to)
            RecolourBand(src, srcPitch, width, from, to, table,
                         dst + static_cast<long>(from - firstRow) * dstPitch, dstPitch, streaming);
    }

    void Work(int index) {
        uint64_t seen = 0;
        for (;;) {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            guard.unlock();
            RunBand(index);
            guard.lock();
            if (--busy == 0) finished.notify_one();
        }
    }

    void Start(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            workers.emplace_back([this, i] { Work(static_cast<int>(i) + 1); });
    }
};

RecolourPool& Pool() {
    static RecolourPool pool;
    return pool;
}

} // namespace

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
    RecolourPool& pool = Pool();
    std::unique_lock<std::mutex> guard(pool.lock);
    if (pool.workers.empty()) pool.Start(threads - 1);
    const int parts = static_cast<int>(pool.workers.size()) + 1;
    pool.src = src;
    pool.srcPitch = srcPitch;
    pool.width = width;
    pool.firstRow = firstRow;
    pool.lastRow = lastRow;
    pool.band = (rows + parts - 1) / parts;
    pool.table = table;
    pool.dst = dst;
    pool.dstPitch = dstPitch;
    pool.streaming = Streams(width, rows);
    pool.busy = parts - 1;
    ++pool.generation;
    guard.unlock();
    pool.wake.notify_all();
    pool.RunBand(0);
    guard.lock();
    pool.finished.wait(guard, [&] { return pool.busy == 0; });
}

} // namespace vorla::host
