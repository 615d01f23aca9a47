// The CPU presenter's inner loop: system-palette indices -> 32-bit pixels through a 256-entry table.
#pragma once

#include "platform/emu/win32_types.h"

#include <cstdint>

namespace vorla::host {

// 0xAARRGGBB (SDL_PIXELFORMAT_ARGB8888) for each of the 256 system-palette entries, alpha opaque.
void BuildArgbTable(const PALETTEENTRY* systemPalette, uint32_t table[256]);

// The ways to re-colour, all with the same result: a table load per pixel (Scalar), the same with
// streaming stores (Streaming), and 64 pixels at a time by byte permutes where the processor has
// AVX-512 VBMI (BytePermute, BytePermuteStreaming).
enum class RecolourKernel { Scalar, Streaming, BytePermute, BytePermuteStreaming };
bool RecolourKernelAvailable(RecolourKernel kernel);
// The cheapest kernel this processor has for a frame of so many pixels, used by RecolourRows and
// RecolourRowsSingle.
RecolourKernel DefaultRecolourKernel(long pixels);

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

} // namespace vorla::host
