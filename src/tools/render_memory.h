// What a deterministic run needs memory for, and the one line it ends with when that does not fit:
// "not enough memory for the 16384x16384 display (1024 MiB)", in vorla-render and the page alike.
#pragma once

#include "tools/render_options.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace vorla::render {

inline constexpr uint64_t BytesPerMiB = uint64_t{1} << 20;
inline constexpr uint64_t RgbBytesPerPixel = 3;
inline constexpr uint64_t PaletteBytesPerPixel = 1;    // a system-palette index
inline constexpr uint64_t TrueColourBytesPerPixel = 4; // 0x00RRGGBB

// Runs make(); when an allocation in it does not fit, the run ends with one line naming what was
// being made and its size, rather than the allocator's bare complaint.
template <class Make> auto NeedingMemory(const std::string& what, uint64_t bytes, Make make) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("not enough memory for " + what + " (" +
                                 std::to_string((bytes + BytesPerMiB - 1) / BytesPerMiB) + " MiB)");
    }
}

inline uint64_t RenderPixels(const RenderOptions& options) {
    return uint64_t(options.width) * uint64_t(options.height);
}
// "16384x16384"
inline std::string RenderSize(const RenderOptions& options) {
    return std::to_string(options.width) + "x" + std::to_string(options.height);
}
inline uint64_t DisplayBytes(const RenderOptions& options) {
    return RenderPixels(options) *
           (options.display == Display::Palette ? PaletteBytesPerPixel : TrueColourBytesPerPixel);
}

} // namespace vorla::render
