// Re-colouring one whole frame of system-palette indices into ARGB8888: ours (threaded and on one
// thread), SDL's INDEX8 -> ARGB8888 blit of the same frame, and memcpy of the 32-bit result.
#include "present/recolour.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

struct Frame {
    int width, height;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> out;
    PALETTEENTRY palette[256];
    uint32_t table[256];

    Frame(int w, int h) : width(w), height(h), indices(size_t(w) * h), out(size_t(w) * h) {
        uint32_t state = 1;
        for (auto& i : indices) {
            state = state * 214013u + 2531011u;
            i = static_cast<uint8_t>(state >> 16);
        }
        for (int i = 0; i < 256; ++i)
            palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
        vorla::present::BuildArgbTable(palette, table);
    }
};

// Counts output bytes, 4 per pixel: 8,294,400 for one 1920 x 1080 frame. The cast comes first so
// that the whole product is computed in 64 bits.
void SetBytes(benchmark::State& state, const Frame& f) {
    state.SetBytesProcessed(int64_t(state.iterations()) * f.width * f.height * 4);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Recolour(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        vorla::present::BuildArgbTable(f.palette, f.table); // a palette change rebuilds the table too
        vorla::present::RecolourRows(f.indices.data(), f.width, f.width, 0, f.height, f.table,
                                     reinterpret_cast<uint8_t*>(f.out.data()), f.width * 4);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, f);
}

void BM_RecolourOneThread(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        vorla::present::BuildArgbTable(f.palette, f.table);
        vorla::present::RecolourRowsSingle(f.indices.data(), f.width, f.width, 0, f.height, f.table,
                                           reinterpret_cast<uint8_t*>(f.out.data()), f.width * 4);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, f);
}

// Each way to re-colour on one thread, by the kernel's name (those this processor does not have are
// skipped). Warm: the same frame again and again. Cold, as in the running saver, whose caches go cold
// between frames: each frame re-colours the next of a ring of index frames into the next of a ring
// of outputs, the rings larger than twice the last-level cache together.
void RecolourKernel(benchmark::State& state, bool cold) {
    const auto kernel = static_cast<vorla::present::RecolourKernel>(state.range(0));
    if (!vorla::present::RecolourKernelAvailable(kernel)) {
        state.SkipWithError("not on this processor");
        return;
    }
    state.SetLabel(vorla::present::RecolourKernelName(kernel));
    Frame f(int(state.range(1)), int(state.range(2)));
    const size_t pixels = f.indices.size();
    const long llc = std::max(sysconf(_SC_LEVEL3_CACHE_SIZE), 32L << 20);
    const size_t ring = cold ? std::max<size_t>(3, 2 * static_cast<size_t>(llc) / (5 * pixels) + 1) : 1;
    std::vector<std::vector<uint8_t>> indices(ring, f.indices);
    std::vector<std::vector<uint32_t>> outs(ring, std::vector<uint32_t>(pixels, 1));
    size_t next = 0;
    for (auto _ : state) {
        vorla::present::BuildArgbTable(f.palette, f.table);
        vorla::present::RecolourRowsWith(kernel, indices[next].data(), f.width, f.width, 0, f.height, f.table,
                                         reinterpret_cast<uint8_t*>(outs[next].data()), f.width * 4);
        benchmark::DoNotOptimize(outs[next].data());
        benchmark::ClobberMemory();
        next = (next + 1) % ring;
    }
    SetBytes(state, f);
}

void BM_RecolourKernel(benchmark::State& state) {
    RecolourKernel(state, false);
}
void BM_RecolourKernelCold(benchmark::State& state) {
    RecolourKernel(state, true);
}

void BM_SdlBlitIndex8(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    // Both surfaces wrap the Frame's vectors without copying. SDL_FreeSurface leaves such pixels
    // to their owner, so f must outlive the surfaces.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(f.indices.data(), f.width, f.height, 8, f.width,
                                                          SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(f.out.data(), f.width, f.height, 32, f.width * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {f.palette[i].peRed, f.palette[i].peGreen, f.palette[i].peBlue, 255};
    for (auto _ : state) {
        // A palette change: SDL re-maps its blit table when the palette's version changes.
        SDL_SetPaletteColors(src->format->palette, colours, 0, 256);
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SetBytes(state, f);
}

void BM_MemcpyArgb(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    std::vector<uint32_t> copy(f.out.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), f.out.data(), f.out.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, f);
}

#define VORLA_SIZES ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_Recolour) VORLA_SIZES->Args({2560, 1440});
BENCHMARK(BM_RecolourOneThread) VORLA_SIZES;
BENCHMARK(BM_RecolourKernel)
    ->ArgsProduct({benchmark::CreateDenseRange(0, vorla::present::RecolourKernelCount - 1, 1),
                   {1920},
                   {1080}})
    ->ArgsProduct({benchmark::CreateDenseRange(0, vorla::present::RecolourKernelCount - 1, 1),
                   {3840},
                   {2160}})
    ->ArgNames({"kernel", "w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RecolourKernelCold)
    ->ArgsProduct({{0, 1, 5, 6}, {1920}, {1080}})
    ->ArgsProduct({{0, 1, 5, 6}, {3840}, {2160}})
    ->ArgNames({"kernel", "w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SdlBlitIndex8) VORLA_SIZES;
BENCHMARK(BM_MemcpyArgb) VORLA_SIZES;

} // namespace
