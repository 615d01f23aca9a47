// Small arithmetic rules shared by the palette animator's files.
#pragma once

#include "palette/palette_animator.h"
#include "base/wrap_math.h"

#include <cstddef>
#include <cstdint>

// The sign of a draw: +1 when r is even, -1 when odd (step-wave levels and rotation directions).
constexpr int32_t SignOfDraw(int32_t r) {
    return (r % 2 == 0) ? 1 : -1;
}

// a * k + b reduced into 0-2047. Computed in uint32_t and masked: for non-negative values (all the
// dialog's settings give) this equals the signed remainder mod 2048; for values that wrapped
// negative it is the remainder + 2048 (the same sample modulo 2048) instead of a negative index.
constexpr int32_t WaveIndex(int32_t a, int32_t k, int32_t b) {
    return AsSigned((AsUnsigned(a) * AsUnsigned(k) + AsUnsigned(b)) & (WaveLength - 1));
}

// The 235 values of one channel (0 red, 1 green, 2 blue) in a channel-major colour array.
inline uint8_t* ChannelValues(uint8_t* colours, int channel) {
    return colours + static_cast<ptrdiff_t>(channel) * AnimatedEntryCount;
}
