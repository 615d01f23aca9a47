#include "resources/saver_icon.h"

#include "resources/saver_icon_bytes.h" // generated from vorla.ico: SaverIconBytes

namespace vorla::resources {
namespace {

// Assembles a little-endian value from the highest byte down: 28 00 gives 0x0028, or 40. Bytes
// past the end count as zero.
uint32_t Read(std::span<const uint8_t> data, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | (at + i < data.size() ? data[at + i] : 0);
    return value;
}

constexpr uint32_t PngSignatureStart = 0x474E5089; // "\x89PNG" read as a little-endian word

} // namespace

IconImage DecodeIcon(std::span<const uint8_t> ico) {
    IconImage image;
    if (ico.size() < 6 || Read(ico, 2, 2) != 1) return image;
    const uint32_t count = Read(ico, 4, 2);
    uint32_t best = 0, bestSide = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A 6-byte header precedes the 16-byte directory entries, so entry 2 starts at byte 38.
        const size_t at = 6 + 16 * static_cast<size_t>(i);
        if (ico.size() < at + 16) break;
        // The width is a single byte, in which 0 stands for 256.
        const uint32_t side = ico[at] ? ico[at] : 256u;
        // Images stored as PNG (the 256-pixel one) are left to Windows: X takes the largest bitmap.
        const size_t imageAt = Read(ico, at + 12, 4);
        if (imageAt + 4 <= ico.size() && Read(ico, imageAt, 4) == PngSignatureStart) continue;
        // Of equally wide entries the first is kept; bestSide stays 0 when no entry qualifies,
        // which the check after the loop rejects.
        if (side > bestSide) {
            bestSide = side;
            best = i;
        }
    }
    const size_t entry = 6 + 16 * best;
    const size_t offset = Read(ico, entry + 12, 4);
    const size_t length = Read(ico, entry + 8, 4);
    if (bestSide == 0 || offset + length > ico.size() || length < 40) return image;
    const std::span<const uint8_t> dib = ico.subspan(offset, length);
    const int width = static_cast<int>(Read(dib, 4, 4));
    const int height = static_cast<int>(Read(dib, 8, 4)) / 2; // the colours and the mask, stacked
    const int bits = static_cast<int>(Read(dib, 14, 2));
    if (width <= 0 || width > 256 || height != width || (bits != 4 && bits != 8 && bits != 32)) return image;
    const size_t header = Read(dib, 0, 4);
    uint32_t colours = Read(dib, 32, 4);
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    const size_t palette = header;
    const size_t pixels = palette + (bits <= 8 ? 4 * colours : 0);
    // Rows are padded to whole 32-bit words: 18 pixels of 4 bits are 72 bits, hence 12 bytes.
    const size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t maskRowBytes = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t mask = pixels + rowBytes * height;
    if (mask + maskRowBytes * height > dib.size()) return image;
    image.size = width;
    image.argb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const size_t row = pixels + rowBytes * (height - 1 - y); // bottom row first in the file
        const size_t maskRow = mask + maskRowBytes * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t argb;
            if (bits == 32) {
                argb = Read(dib, row + 4 * x, 4);
            } else {
                // With 4 bits per pixel, the high half of each byte is the left pixel.
                const uint32_t index = bits == 8 ? dib[row + x] : (dib[row + x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
                // Palette entries lie in memory as blue, green, red and a spare byte, which is
                // replaced by opaque alpha.
                argb = 0xFF000000u | (Read(dib, palette + 4 * index, 4) & 0xFFFFFFu);
                if (dib[maskRow + x / 8] & (0x80 >> (x % 8))) argb = 0; // transparent
            }
            image.argb[static_cast<size_t>(y) * width + x] = argb;
        }
    }
    return image;
}

const IconImage& SaverIcon() {
    static const IconImage icon = DecodeIcon(SaverIconBytes);
    return icon;
}

} // namespace vorla::resources
