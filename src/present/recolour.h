// The CPU presenter's inner loop: system-palette indices -> 32-bit pixels through a 256-entry table.
#pragma once

#include "platform/emu/win32_types.h"

#include <cstdint>

namespace vorla::present {

// 0xAARRGGBB (SDL_PIXELFORMAT_ARGB8888) for each of the 256 system-palette entries, alpha opaque.
void BuildArgbTable(const PALETTEENTRY* systemPalette, uint32_t table[256]);

// The ways to re-colour, all with the same result:
// - Scalar: a table load per pixel, ordinary stores (any processor);
// - Streaming: the same with streaming stores (SSE2);
// - Shuffle: 16 pixels at a time by nibble lookups (SSSE3 byte shuffles), streaming stores;
// - Gather, GatherStreaming: 8 table loads per instruction (AVX2 gathers);
// - BytePermute, BytePermuteStreaming: 64 pixels at a time by byte permutes (AVX-512 VBMI).
// Every build for an x86 processor has all of them, each used only where the processor has its
// instructions.
enum class RecolourKernel {
    Scalar,
    Streaming,
    Shuffle,
    Gather,
    GatherStreaming,
    BytePermute,
    BytePermuteStreaming
};
constexpr int RecolourKernelCount = 7;
bool RecolourKernelAvailable(RecolourKernel kernel);
// The kernel's name ("scalar", "sse2-stream", ...; the instruction set it needs), and the kernel of
// a name (false when none is called so).
const char* RecolourKernelName(RecolourKernel kernel);
bool RecolourKernelNamed(const char* name, RecolourKernel* kernel);
// The cheapest kernel this processor has for a frame of so many pixels, used by RecolourRows and
// RecolourRowsSingle. VORLA_RECOLOUR_KERNEL=<name> in the environment makes it that kernel wherever
// the processor has it (to compare kernels in the running saver).
RecolourKernel DefaultRecolourKernel(long pixels);
// The rule DefaultRecolourKernel applies: the cheapest for a frame of so many pixels among the kernels
// `has` says the processor has (byte permutes, else table loads; streaming stores from 2560 x 1440).
RecolourKernel CheapestRecolourKernel(long pixels, bool (*has)(RecolourKernel));

// Re-colours rows [firstRow, lastRow) of a width-wide index image (rows srcPitch bytes apart) into dst
// (rows dstPitch bytes apart). Frames larger than 5120 x 2880 pixels are split by rows over a few
// worker threads that live as long as the process.
void RecolourRows(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                  const uint32_t table[256], uint8_t* dst, int dstPitch);

// The same on the calling thread only.
void RecolourRowsSingle(const uint8_t* src, int srcPitch, int width, int firstRow, int lastRow,
                        const uint32_t table[256], uint8_t* dst, int dstPitch);
// The same with the given kernel (Scalar when this processor does not have it).
void RecolourRowsWith(RecolourKernel kernel, const uint8_t* src, int srcPitch, int width, int firstRow,
                      int lastRow, const uint32_t table[256], uint8_t* dst, int dstPitch);

} // namespace vorla::present
