// The saver's integers wrap as 32-bit two's complement, divisions truncate toward zero and signed
// right shifts are arithmetic. In C++ signed overflow is undefined, so every wrapping operation goes
// through these helpers, which compute in uint32_t and convert back.
#pragma once

#include <cstdint>
#include <limits>

constexpr int32_t AsSigned(uint32_t v) {
    return static_cast<int32_t>(v);
}
constexpr uint32_t AsUnsigned(int32_t v) {
    return static_cast<uint32_t>(v);
}

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return AsSigned(AsUnsigned(a) + AsUnsigned(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return AsSigned(AsUnsigned(a) - AsUnsigned(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b) {
    return AsSigned(AsUnsigned(a) * AsUnsigned(b));
}
constexpr int32_t WrapShl(int32_t a, unsigned n) {
    return AsSigned(AsUnsigned(a) << n);
}
constexpr int32_t WrapNeg(int32_t a) {
    return AsSigned(0u - AsUnsigned(a));
}

// Truncating division whose only overflowing case (INT32_MIN / -1) wraps to INT32_MIN instead of
// trapping; the divisor must not be 0.
constexpr int32_t WrapDiv(int32_t a, int32_t b) {
    return (b == -1) ? WrapNeg(a) : a / b;
}
constexpr int32_t WrapRem(int32_t a, int32_t b) {
    return (b == -1) ? 0 : a % b;
}

// Arithmetic right shift (rounds toward minus infinity), as the platform's compilers do.
constexpr int32_t ShiftRightArith(int32_t a, unsigned n) {
    return a >> n;
}

// Conversion of a double to a 32-bit integer, truncating toward zero. Out-of-range values (which the
// saver's formulas never produce for valid input) saturate instead of being undefined.
constexpr int32_t TruncateToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
