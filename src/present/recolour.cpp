#include "present/recolour.h"

#include "present/palette_lookup.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLA_HAVE_VBMI 1
#include <immintrin.h>
#else
#define VORLA_HAVE_VBMI 0
#endif
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <thread>
#include <vector>

namespace vorla::host {
namespace {

// Splitting a frame buys time, not CPU: the workers' bands run slower side by side on one memory bus,
// and waking them costs CPU of its own (a 3840 x 2160 frame took about a tenth more CPU over four
// threads than on one). One core re-colours a 5K frame well within the fastest palette pace (20 ms),
// so only larger frames are split.
constexpr long ThreadedPixels = 5120L * 2880L + 1;
constexpr unsigned MaxThreads = 4; // bound by memory bandwidth beyond a few threads

// The table split into its four bytes, for the byte-permute kernel.
struct Lookup {
    const uint32_t* table;
    alignas(64) uint8_t planes[4][256];
};

inline void RecolourRowScalar(const uint8_t* src, int width, const Lookup& lookup, uint32_t* dst) {
    present::LookUpPixels(src, static_cast<size_t>(width), lookup.table, dst);
}

#ifdef __SSE2__
// Streaming stores write whole lines without first reading them (a third less memory traffic, and
// the lines the X server has just read are not fetched back). Scalar stores up to 16-byte alignment,
// then four pixels per streaming store.
inline void RecolourRowStreaming(const uint8_t* src, int width, const Lookup& lookup, uint32_t* dst) {
    const uint32_t* table = lookup.table;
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

#if VORLA_HAVE_VBMI
// 64 pixels at a time without a single table load: each of the four output bytes is looked up in
// its own 256-byte plane by two 128-entry byte permutes (the index's low seven bits) and a blend
// (its top bit); unpacking interleaves the four planes into pixels. The unpacks work within 16-byte
// lanes, so the indices are first reordered (a 4 x 4 transpose of 4-pixel groups) to come out in
// order. Whole 64-byte lines are stored, streaming or not.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
RecolourRowVbmi(const uint8_t* src, int width, const Lookup& lookup, uint32_t* dst, bool streaming) {
    const uint32_t* table = lookup.table;
    int x = 0;
    for (; x < width && (reinterpret_cast<uintptr_t>(dst + x) & 63) != 0; ++x) dst[x] = table[src[x]];
    if (x + 64 <= width) {
        alignas(64) uint8_t order[64];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int m = 0; m < 4; ++m)
                    order[16 * k + 4 * j + m] = static_cast<uint8_t>(16 * j + 4 * k + m);
        const __m512i transpose = _mm512_load_si512(order);
        __m512i plane[4][4];
        for (int p = 0; p < 4; ++p)
            for (int q = 0; q < 4; ++q) plane[p][q] = _mm512_load_si512(lookup.planes[p] + 64 * q);
        for (; x + 64 <= width; x += 64) {
            const __m512i index =
                _mm512_maskz_permutexvar_epi8(~__mmask64{0}, transpose, _mm512_loadu_si512(src + x));
            const __mmask64 high = _mm512_movepi8_mask(index);
            __m512i byte[4];
            for (int p = 0; p < 4; ++p)
                byte[p] =
                    _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(plane[p][0], index, plane[p][1]),
                                           _mm512_permutex2var_epi8(plane[p][2], index, plane[p][3]));
            const __m512i low01 = _mm512_unpacklo_epi8(byte[0], byte[1]);
            const __m512i high01 = _mm512_unpackhi_epi8(byte[0], byte[1]);
            const __m512i low23 = _mm512_unpacklo_epi8(byte[2], byte[3]);
            const __m512i high23 = _mm512_unpackhi_epi8(byte[2], byte[3]);
            const __m512i out[4] = {_mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
                                    _mm512_unpacklo_epi16(high01, high23),
                                    _mm512_unpackhi_epi16(high01, high23)};
            if (streaming) {
                for (int j = 0; j < 4; ++j)
                    _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + x + 16 * j), out[j]);
            } else {
                for (int j = 0; j < 4; ++j)
                    _mm512_store_si512(reinterpret_cast<__m512i*>(dst + x + 16 * j), out[j]);
            }
        }
    }
    for (; x < width; ++x) dst[x] = table[src[x]];
}

bool CpuHasVbmi() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}
#endif

// Measured in the running saver at 1920 x 1080 (the whole system's CPU per frame, X server
// included): byte permutes with streaming stores were the cheapest, table loads with ordinary stores
// next; table loads with streaming stores cost the most below 2560 x 1440, where they beat ordinary
// stores on frames beyond the last-level cache.
constexpr long TableStreamingPixels = 2560L * 1440L;

bool HasBytePermute() {
#if VORLA_HAVE_VBMI
    static const bool has = CpuHasVbmi();
    return has;
#else
    return false;
#endif
}

} // namespace

void BuildArgbTable(const PALETTEENTRY* systemPalette, uint32_t table[256]) {
    present::BuildPixelTable(systemPalette, present::Argb8888, table);
}

bool RecolourKernelAvailable(RecolourKernel kernel) {
    switch (kernel) {
    case RecolourKernel::Scalar:
        return true;
    case RecolourKernel::Streaming:
#ifdef __SSE2__
        return true;
#else
        return false;
#endif
    case RecolourKernel::BytePermute:
    case RecolourKernel::BytePermuteStreaming:
        return HasBytePermute();
    }
    return false;
}

RecolourKernel DefaultRecolourKernel(long pixels) {
    if (HasBytePermute()) return RecolourKernel::BytePermuteStreaming;
#ifdef __SSE2__
    if (pixels >= TableStreamingPixels) return RecolourKernel::Streaming;
#else
    (void)pixels;
#endif
    return RecolourKernel::Scalar;
}

namespace {

void RecolourBand(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                  const Lookup& lookup, uint8_t* dst, int dstPitch, RecolourKernel kernel) {
    for (int y = firstRow; y < lastRow; ++y) {
        const uint8_t* in = src + static_cast<long>(y) * srcPitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<long>(y - firstRow) * dstPitch);
        switch (kernel) {
#if VORLA_HAVE_VBMI
        case RecolourKernel::BytePermute:
        case RecolourKernel::BytePermuteStreaming:
            RecolourRowVbmi(in, width, lookup, out, kernel == RecolourKernel::BytePermuteStreaming);
            break;
#endif
#ifdef __SSE2__
        case RecolourKernel::Streaming:
            RecolourRowStreaming(in, width, lookup, out);
            break;
#endif
        default:
            RecolourRowScalar(in, width, lookup, out);
            break;
        }
    }
#ifdef __SSE2__
    if (kernel != RecolourKernel::Scalar && kernel != RecolourKernel::BytePermute)
        _mm_sfence(); // the streamed lines are visible before the frame is handed on
#endif
}

void MakeLookup(const uint32_t* table, RecolourKernel kernel, Lookup* lookup) {
    lookup->table = table;
    if (kernel != RecolourKernel::BytePermute && kernel != RecolourKernel::BytePermuteStreaming) return;
    for (int i = 0; i < 256; ++i)
        for (int p = 0; p < 4; ++p) lookup->planes[p][i] = static_cast<uint8_t>(table[i] >> (8 * p));
}

} // namespace

void RecolourRowsWith(RecolourKernel kernel, const uint8_t* src, int srcPitch, int width, int firstRow,
                      int lastRow, const uint32_t table[256], uint8_t* dst, int dstPitch) {
    if (!RecolourKernelAvailable(kernel)) kernel = RecolourKernel::Scalar;
    Lookup lookup;
    MakeLookup(table, kernel, &lookup);
    RecolourBand(src, srcPitch, width, firstRow, lastRow, lookup, dst, dstPitch, kernel);
}

void RecolourRowsSingle(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                        const uint32_t table[256], uint8_t* dst, int dstPitch) {
    RecolourRowsWith(DefaultRecolourKernel(static_cast<long>(width) * (lastRow - firstRow)), src, srcPitch,
                     width, firstRow, lastRow, table, dst, dstPitch);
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
    const Lookup* lookup = nullptr;
    uint8_t* dst = nullptr;
    RecolourKernel kernel = RecolourKernel::Scalar;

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
            RecolourBand(src, srcPitch, width, from, to, *lookup,
                         dst + static_cast<long>(from - firstRow) * dstPitch, dstPitch, kernel);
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
    // Asked once: the C++ library reads a file under /sys for it every time.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = std::min({MaxThreads, cores, static_cast<unsigned>(rows)});
    if (static_cast<long>(width) * rows < ThreadedPixels || threads < 2) {
        RecolourRowsSingle(src, srcPitch, width, firstRow, lastRow, table, dst, dstPitch);
        return;
    }
    const RecolourKernel kernel = DefaultRecolourKernel(static_cast<long>(width) * rows);
    Lookup lookup;
    MakeLookup(table, kernel, &lookup);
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
    pool.lookup = &lookup;
    pool.dst = dst;
    pool.dstPitch = dstPitch;
    pool.kernel = kernel;
    pool.busy = parts - 1;
    ++pool.generation;
    guard.unlock();
    pool.wake.notify_all();
    pool.RunBand(0);
    guard.lock();
    pool.finished.wait(guard, [&] { return pool.busy == 0; });
}

} // namespace vorla::host
