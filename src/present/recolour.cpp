#include "present/recolour.h"

#include "present/palette_lookup.h"

#include <algorithm>
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// Each vector kernel is compiled for its own instruction set (a target attribute) in every x86 build,
// the 32-bit ones too, and runs only where the processor reports that set.
#define VORLA_X86_KERNELS 1
#include <immintrin.h>
#else
#define VORLA_X86_KERNELS 0
#endif
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace vorla::present {
namespace {

// Splitting a frame buys time, not CPU: the workers' bands run slower side by side on one memory bus,
// and waking them costs CPU of its own (a 3840 x 2160 frame took about a tenth more CPU over four
// threads than on one). One core re-colours a 5K frame well within the fastest palette pace (20 ms),
// so only larger frames are split.
constexpr long ThreadedPixels = 5120L * 2880L + 1;
constexpr unsigned MaxThreads = 4; // bound by memory bandwidth beyond a few threads

// The table, and the same split into its four bytes (plane p holds byte p of every entry) for the
// shuffle and byte-permute kernels.
struct Lookup {
    const uint32_t* table;
    alignas(64) uint8_t planes[4][256];
};

[[maybe_unused]] bool UsesPlanes(RecolourKernel kernel) {
    return kernel == RecolourKernel::Shuffle || kernel == RecolourKernel::BytePermute ||
           kernel == RecolourKernel::BytePermuteStreaming;
}

[[maybe_unused]] bool Streams(RecolourKernel kernel) {
    return kernel == RecolourKernel::Streaming || kernel == RecolourKernel::Shuffle ||
           kernel == RecolourKernel::GatherStreaming || kernel == RecolourKernel::BytePermuteStreaming;
}

inline void RecolourRowScalar(const uint8_t* src, int width, const Lookup& lookup, uint32_t* dst) {
    present::LookUpPixels(src, static_cast<size_t>(width), lookup.table, dst);
}

// The pixels before dst + x reaches an alignment of `bytes`, the vector kernels' prologue.
inline int ScalarUntilAligned(const uint8_t* src, int width, const uint32_t* table, uint32_t* dst,
                              unsigned bytes) {
    int x = 0;
    for (; x < width && (reinterpret_cast<uintptr_t>(dst + x) & (bytes - 1)) != 0; ++x)
        dst[x] = table[src[x]];
    return x;
}

#if VORLA_X86_KERNELS
// Streaming stores write whole lines without first reading them (a third less memory traffic, and
// the lines the X server has just read are not fetched back). Scalar stores up to 16-byte alignment,
// then four pixels per streaming store.
__attribute__((target("sse2"))) void RecolourRowStreaming(const uint8_t* src, int width, const Lookup& lookup,
                                                          uint32_t* dst) {
    const uint32_t* table = lookup.table;
    int x = ScalarUntilAligned(src, width, table, dst, 16);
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

// 16 pixels at a time without a table load: a byte shuffle looks up 16 entries, so each of the four
// output bytes is looked up in the 16 slices of its plane (the index's low nibble) and the slice of
// the index's high nibble kept. For slice h the shuffle's selector is (index ^ 16h) plus 0x70,
// saturated: below 0x80 (kept, low nibble intact) exactly where the high nibble is h, else 0x80 or
// more, which the shuffle turns into 0.
__attribute__((target("ssse3"))) void RecolourRowShuffle(const uint8_t* src, int width, const Lookup& lookup,
                                                         uint32_t* dst) {
    const uint32_t* table = lookup.table;
    int x = ScalarUntilAligned(src, width, table, dst, 16);
    const __m128i bias = _mm_set1_epi8(0x70);
    const __m128i* planes = reinterpret_cast<const __m128i*>(lookup.planes);
    for (; x + 16 <= width; x += 16) {
        const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        __m128i byte[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                           _mm_setzero_si128()};
        for (int h = 0; h < 16; ++h) {
            const __m128i select =
                _mm_adds_epu8(_mm_xor_si128(index, _mm_set1_epi8(static_cast<char>(h << 4))), bias);
            for (int p = 0; p < 4; ++p)
                byte[p] =
                    _mm_or_si128(byte[p], _mm_shuffle_epi8(_mm_load_si128(planes + 16 * p + h), select));
        }
        const __m128i low01 = _mm_unpacklo_epi8(byte[0], byte[1]);
        const __m128i high01 = _mm_unpackhi_epi8(byte[0], byte[1]);
        const __m128i low23 = _mm_unpacklo_epi8(byte[2], byte[3]);
        const __m128i high23 = _mm_unpackhi_epi8(byte[2], byte[3]);
        __m128i* out = reinterpret_cast<__m128i*>(dst + x);
        _mm_stream_si128(out + 0, _mm_unpacklo_epi16(low01, low23));
        _mm_stream_si128(out + 1, _mm_unpackhi_epi16(low01, low23));
        _mm_stream_si128(out + 2, _mm_unpacklo_epi16(high01, high23));
        _mm_stream_si128(out + 3, _mm_unpackhi_epi16(high01, high23));
    }
    for (; x < width; ++x) dst[x] = table[src[x]];
}

// Eight pixels per gather from the table (eight indices widened to 32 bits), 32-byte stores.
__attribute__((target("avx2"))) void RecolourRowGather(const uint8_t* src, int width, const Lookup& lookup,
                                                       uint32_t* dst, bool streaming) {
    const uint32_t* table = lookup.table;
    int x = ScalarUntilAligned(src, width, table, dst, 32);
    const int* base = reinterpret_cast<const int*>(table);
    for (; x + 16 <= width; x += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m256i low = _mm256_i32gather_epi32(base, _mm256_cvtepu8_epi32(sixteen), 4);
        const __m256i high =
            _mm256_i32gather_epi32(base, _mm256_cvtepu8_epi32(_mm_srli_si128(sixteen, 8)), 4);
        __m256i* out = reinterpret_cast<__m256i*>(dst + x);
        if (streaming) {
            _mm256_stream_si256(out, low);
            _mm256_stream_si256(out + 1, high);
        } else {
            _mm256_store_si256(out, low);
            _mm256_store_si256(out + 1, high);
        }
    }
    for (; x < width; ++x) dst[x] = table[src[x]];
}

// 64 pixels at a time without a single table load: each of the four output bytes is looked up in
// its own 256-byte plane by two 128-entry byte permutes (the index's low seven bits) and a blend
// (its top bit); unpacking interleaves the four planes into pixels. The unpacks work within 16-byte
// lanes, so the indices are first reordered (a 4 x 4 transpose of 4-pixel groups) to come out in
// order. Whole 64-byte lines are stored, streaming or not.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i
LookUpPlane(__m512i index, __mmask64 high, __m512i q0, __m512i q1, __m512i q2, __m512i q3) {
    return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(q0, index, q1),
                                  _mm512_permutex2var_epi8(q2, index, q3));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
RecolourRowVbmi(const uint8_t* src, int width, const Lookup& lookup, uint32_t* dst, bool streaming) {
    const uint32_t* table = lookup.table;
    int x = ScalarUntilAligned(src, width, table, dst, 64);
    if (x + 64 <= width) {
        alignas(64) uint8_t order[64];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int m = 0; m < 4; ++m)
                    order[16 * k + 4 * j + m] = static_cast<uint8_t>(16 * j + 4 * k + m);
        const __m512i transpose = _mm512_load_si512(order);
        // The 16 quarters of the four planes stay in registers (AVX-512 has 32) for the whole row.
        const uint8_t* planes = lookup.planes[0];
        const __m512i p00 = _mm512_load_si512(planes + 0), p01 = _mm512_load_si512(planes + 64),
                      p02 = _mm512_load_si512(planes + 128), p03 = _mm512_load_si512(planes + 192),
                      p10 = _mm512_load_si512(planes + 256), p11 = _mm512_load_si512(planes + 320),
                      p12 = _mm512_load_si512(planes + 384), p13 = _mm512_load_si512(planes + 448),
                      p20 = _mm512_load_si512(planes + 512), p21 = _mm512_load_si512(planes + 576),
                      p22 = _mm512_load_si512(planes + 640), p23 = _mm512_load_si512(planes + 704),
                      p30 = _mm512_load_si512(planes + 768), p31 = _mm512_load_si512(planes + 832),
                      p32 = _mm512_load_si512(planes + 896), p33 = _mm512_load_si512(planes + 960);
        for (; x + 64 <= width; x += 64) {
            const __m512i index =
                _mm512_maskz_permutexvar_epi8(~__mmask64{0}, transpose, _mm512_loadu_si512(src + x));
            const __mmask64 high = _mm512_movepi8_mask(index);
            const __m512i byte0 = LookUpPlane(index, high, p00, p01, p02, p03);
            const __m512i byte1 = LookUpPlane(index, high, p10, p11, p12, p13);
            const __m512i byte2 = LookUpPlane(index, high, p20, p21, p22, p23);
            const __m512i byte3 = LookUpPlane(index, high, p30, p31, p32, p33);
            const __m512i low01 = _mm512_unpacklo_epi8(byte0, byte1);
            const __m512i high01 = _mm512_unpackhi_epi8(byte0, byte1);
            const __m512i low23 = _mm512_unpacklo_epi8(byte2, byte3);
            const __m512i high23 = _mm512_unpackhi_epi8(byte2, byte3);
            __m512i* out = reinterpret_cast<__m512i*>(dst + x);
            if (streaming) {
                _mm512_stream_si512(out + 0, _mm512_unpacklo_epi16(low01, low23));
                _mm512_stream_si512(out + 1, _mm512_unpackhi_epi16(low01, low23));
                _mm512_stream_si512(out + 2, _mm512_unpacklo_epi16(high01, high23));
                _mm512_stream_si512(out + 3, _mm512_unpackhi_epi16(high01, high23));
            } else {
                _mm512_store_si512(out + 0, _mm512_unpacklo_epi16(low01, low23));
                _mm512_store_si512(out + 1, _mm512_unpackhi_epi16(low01, low23));
                _mm512_store_si512(out + 2, _mm512_unpacklo_epi16(high01, high23));
                _mm512_store_si512(out + 3, _mm512_unpackhi_epi16(high01, high23));
            }
        }
    }
    for (; x < width; ++x) dst[x] = table[src[x]];
}

// The streamed lines are visible to other processors (the X server) before the frame is handed on.
__attribute__((target("sse2"))) void FenceStreamedLines() {
    _mm_sfence();
}

// What the processor (and the system, which must save the wider registers) offers; read once.
struct CpuSets {
    bool sse2 = false, ssse3 = false, avx2 = false, vbmi = false;
};

CpuSets ReadCpuSets() {
    __builtin_cpu_init();
    CpuSets sets;
    sets.sse2 = __builtin_cpu_supports("sse2");
    sets.ssse3 = __builtin_cpu_supports("ssse3");
    sets.avx2 = __builtin_cpu_supports("avx2");
    sets.vbmi = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                __builtin_cpu_supports("avx512vbmi");
    return sets;
}

const CpuSets& Cpu() {
    static const CpuSets sets = ReadCpuSets();
    return sets;
}
#endif

// The kernels by name, in the order of the enumeration.
constexpr const char* KernelNames[RecolourKernelCount] = {
    "scalar", "sse2-stream", "ssse3-stream", "avx2", "avx2-stream", "avx512vbmi", "avx512vbmi-stream"};

// Measured in the running saver (the whole system's CPU per frame, X server included): below 2560 x
// 1440 ordinary stores are the cheaper, byte permutes and table loads alike. The X server reads the
// image right after it is written and finds it in the cache (streamed, it comes from memory), and
// the palette's pace leaves the caches cold between frames whichever the stores. From there on
// streaming stores, which do not first read each line, make the saver's share the smaller (at
// 3840 x 2160 the whole system's was a draw). The shuffles (64 per 16 pixels for a 256-entry
// table) and the gathers lost to the table loads on one thread (11 and 1.4 times their time at
// 1080p on a processor that has all kernels), so the default never takes them.
constexpr long StreamingPixels = 2560L * 1440L;

// The kernel VORLA_RECOLOUR_KERNEL names, when the processor has it; read once.
bool ForcedKernel(RecolourKernel* kernel) {
    static const int forced = [] {
        RecolourKernel named;
        const char* name = std::getenv("VORLA_RECOLOUR_KERNEL");
        return name && RecolourKernelNamed(name, &named) && RecolourKernelAvailable(named)
                   ? static_cast<int>(named)
                   : -1;
    }();
    if (forced < 0) return false;
    *kernel = static_cast<RecolourKernel>(forced);
    return true;
}

} // namespace

void BuildArgbTable(const PALETTEENTRY* systemPalette, uint32_t table[256]) {
    present::BuildPixelTable(systemPalette, present::Argb8888, table);
}

bool RecolourKernelAvailable(RecolourKernel kernel) {
#if VORLA_X86_KERNELS
    const CpuSets& cpu = Cpu();
    switch (kernel) {
    case RecolourKernel::Scalar:
        return true;
    case RecolourKernel::Streaming:
        return cpu.sse2;
    case RecolourKernel::Shuffle:
        return cpu.ssse3;
    case RecolourKernel::Gather:
    case RecolourKernel::GatherStreaming:
        return cpu.avx2;
    case RecolourKernel::BytePermute:
    case RecolourKernel::BytePermuteStreaming:
        return cpu.vbmi;
    }
    return false;
#else
    return kernel == RecolourKernel::Scalar;
#endif
}

const char* RecolourKernelName(RecolourKernel kernel) {
    const int i = static_cast<int>(kernel);
    return i >= 0 && i < RecolourKernelCount ? KernelNames[i] : "unknown";
}

bool RecolourKernelNamed(const char* name, RecolourKernel* kernel) {
    for (int i = 0; i < RecolourKernelCount; ++i)
        if (std::strcmp(name, KernelNames[i]) == 0) {
            *kernel = static_cast<RecolourKernel>(i);
            return true;
        }
    return false;
}

RecolourKernel CheapestRecolourKernel(long pixels, bool (*has)(RecolourKernel)) {
    const bool streaming = pixels >= StreamingPixels;
    if (has(RecolourKernel::BytePermute))
        return streaming ? RecolourKernel::BytePermuteStreaming : RecolourKernel::BytePermute;
    if (streaming && has(RecolourKernel::Streaming)) return RecolourKernel::Streaming;
    return RecolourKernel::Scalar;
}

RecolourKernel DefaultRecolourKernel(long pixels) {
    RecolourKernel forced;
    if (ForcedKernel(&forced)) return forced;
    return CheapestRecolourKernel(pixels, RecolourKernelAvailable);
}

namespace {

void RecolourBand(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                  const Lookup& lookup, uint8_t* dst, int dstPitch, RecolourKernel kernel) {
    for (int y = firstRow; y < lastRow; ++y) {
        const uint8_t* in = src + static_cast<long>(y) * srcPitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<long>(y - firstRow) * dstPitch);
        switch (kernel) {
#if VORLA_X86_KERNELS
        case RecolourKernel::BytePermute:
        case RecolourKernel::BytePermuteStreaming:
            RecolourRowVbmi(in, width, lookup, out, kernel == RecolourKernel::BytePermuteStreaming);
            break;
        case RecolourKernel::Gather:
        case RecolourKernel::GatherStreaming:
            RecolourRowGather(in, width, lookup, out, kernel == RecolourKernel::GatherStreaming);
            break;
        case RecolourKernel::Shuffle:
            RecolourRowShuffle(in, width, lookup, out);
            break;
        case RecolourKernel::Streaming:
            RecolourRowStreaming(in, width, lookup, out);
            break;
#endif
        default:
            RecolourRowScalar(in, width, lookup, out);
            break;
        }
    }
#if VORLA_X86_KERNELS
    if (Streams(kernel)) FenceStreamedLines();
#endif
}

void MakeLookup(const uint32_t* table, RecolourKernel kernel, Lookup* lookup) {
    lookup->table = table;
    if (!UsesPlanes(kernel)) return;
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

} // namespace vorla::present
