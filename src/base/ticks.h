// Tick counts are unsigned 32-bit milliseconds that wrap every 49.7 days. Which of two counts is the
// later is judged by their signed difference, so a comparison across the wrap still holds.
#pragma once

#include "base/wrap_math.h"

#include <cstdint>

// How far a lies after b (negative: before), for counts less than 2^31 ms apart.
constexpr int32_t TickDifference(uint32_t a, uint32_t b) {
    return AsSigned(a - b);
}
constexpr bool TickAfter(uint32_t a, uint32_t b) {
    return TickDifference(a, b) > 0;
}
constexpr bool TickBefore(uint32_t a, uint32_t b) {
    return TickDifference(a, b) < 0;
}
