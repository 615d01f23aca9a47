// The page's presenters' half in the module: the 2D canvas's lookup, the emulated display's colour
// values through the system palette into an RGBA frame in the module's memory, which the page shows
// as an ImageData without copying it out; and the WebGL presenter's shaders. The table, the plain
// lookup and the shaders are every presenter's (present/palette_lookup.h, present/palette_shader.h);
// the SIMD steps are the page's own. Built twice: with WebAssembly SIMD (VORLA_WASM_SIMD, -msimd128)
// and plain, for browsers without it; both give the same bytes.
#include "host/web/page_host.h"
#include "platform/win32.h"
#include "present/palette_lookup.h"
#include "present/palette_shader.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <new>
#include <vector>

#ifdef VORLA_WASM_SIMD
#include <wasm_simd128.h>
#endif

namespace {

using vorla::host::web::Page;
using vorla::host::web::RgbaFrame;
using vorla::present::RgbaBytes;

constexpr uint32_t OpaqueBlack = vorla::present::OpaquePixel(RgbaBytes, 0, 0, 0);

void LookUp(const uint32_t* t, const uint8_t* indices, uint32_t* out, size_t count) {
    size_t i = 0;
#ifdef VORLA_WASM_SIMD
    // Sixteen pixels a step: one load of their indices, four stores of four pixels.
    for (; i + 16 <= count; i += 16) {
        const v128_t v = wasm_v128_load(indices + i);
        wasm_v128_store(out + i,
                        wasm_i32x4_make(t[wasm_u8x16_extract_lane(v, 0)], t[wasm_u8x16_extract_lane(v, 1)],
                                        t[wasm_u8x16_extract_lane(v, 2)], t[wasm_u8x16_extract_lane(v, 3)]));
        wasm_v128_store(out + i + 4,
                        wasm_i32x4_make(t[wasm_u8x16_extract_lane(v, 4)], t[wasm_u8x16_extract_lane(v, 5)],
                                        t[wasm_u8x16_extract_lane(v, 6)], t[wasm_u8x16_extract_lane(v, 7)]));
        wasm_v128_store(out + i + 8,
                        wasm_i32x4_make(t[wasm_u8x16_extract_lane(v, 8)], t[wasm_u8x16_extract_lane(v, 9)],
                                        t[wasm_u8x16_extract_lane(v, 10)],
                                        t[wasm_u8x16_extract_lane(v, 11)]));
        wasm_v128_store(out + i + 12,
                        wasm_i32x4_make(t[wasm_u8x16_extract_lane(v, 12)], t[wasm_u8x16_extract_lane(v, 13)],
                                        t[wasm_u8x16_extract_lane(v, 14)],
                                        t[wasm_u8x16_extract_lane(v, 15)]));
    }
#endif
    vorla::present::LookUpPixels(indices + i, count - i, t, out + i);
}

// 0x00RRGGBB words to r, g, b, 255 bytes.
void Convert(const uint32_t* pixels, uint32_t* out, size_t count) {
    size_t i = 0;
#ifdef VORLA_WASM_SIMD
    const v128_t alpha = wasm_i32x4_splat(static_cast<int32_t>(OpaqueBlack));
    for (; i + 4 <= count; i += 4) {
        const v128_t v = wasm_v128_load(pixels + i);
        wasm_v128_store(out + i, wasm_v128_or(wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11,
                                                                 14, 13, 12, 15),
                                              alpha));
    }
#endif
    for (; i < count; ++i) {
        const uint32_t c = pixels[i];
        out[i] = vorla::present::OpaquePixel(RgbaBytes, static_cast<uint8_t>(c >> 16),
                                             static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
    }
}

} // namespace

extern "C" {

// The WebGL presenter's shaders, those of every OpenGL ES presenter: 0 the vertex shader, 1 the
// fragment shader.
EMSCRIPTEN_KEEPALIVE const char* vorla_palette_shader(int which) {
    return which == 0 ? vorla::present::PaletteVertexShader : vorla::present::PaletteFragmentShader;
}

// The RGBA frame for a width x height display, opaque black; valid until the next call (or until
// the module's memory grows: the page then takes a new view of it). Null when it does not fit.
EMSCRIPTEN_KEEPALIVE uint32_t* vorla_rgba_frame(int width, int height) {
    RgbaFrame& frame = Page().rgba;
    frame = RgbaFrame{};
    if (width < 1 || height < 1) return nullptr;
    try {
        frame.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), OpaqueBlack);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    frame.width = width;
    frame.height = height;
    return frame.pixels.data();
}

// Re-colours rows [firstRow, lastRow) of the display into the frame, after a new table when the
// palette changed (the page then asks for every row). 0, or -1 when the display and the frame
// differ in size.
EMSCRIPTEN_KEEPALIVE int vorla_present(int paletteChanged, int firstRow, int lastRow) {
    RgbaFrame& frame = Page().rgba;
    const ScreenView v = ViewScreen();
    if (v.width != frame.width || v.height != frame.height || frame.pixels.empty()) return -1;
    if (firstRow < 0) firstRow = 0;
    if (lastRow > v.height) lastRow = v.height;
    if (firstRow >= lastRow) return 0;
    const size_t offset = static_cast<size_t>(firstRow) * static_cast<size_t>(v.width);
    const size_t count = static_cast<size_t>(lastRow - firstRow) * static_cast<size_t>(v.width);
    if (v.mode == DisplayMode::TrueColour) {
        Convert(v.pixels + offset, frame.pixels.data() + offset, count);
        return 0;
    }
    if (paletteChanged) vorla::present::BuildPixelTable(v.systemPalette, RgbaBytes, frame.table);
    LookUp(frame.table, v.indices + offset, frame.pixels.data() + offset, count);
    return 0;
}

} // extern "C"
