/*
 * Copies what the screen shows into byte arrays that the caller owns. Each function but the last
 * takes a fresh ScreenView; CaptureFrame resolves pixels to final colours, while
 * CaptureColourValues traces them back to palette entries. The last one reads the latest palette
 * animation instead of the screen.
 */
#include "tools/render_capture.h"

#include "pattern/pattern_generator.h"
#include "platform/win32.h"

namespace vorla::render {

RgbImage CaptureFrame() {
    const ScreenView view = ViewScreen();
    RgbImage image;
    image.width = view.width;
    image.height = view.height;
    const size_t pixels = static_cast<size_t>(view.width) * view.height;
    image.rgb.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* out = &image.rgb[3 * i];
        // Indices are resolved through the palette of this moment, so the same indices give other
        // colours once the palette moves.
        if (view.mode == DisplayMode::Palette8) {
            const PALETTEENTRY& e = view.systemPalette[view.indices[i]];
            out[0] = e.peRed, out[1] = e.peGreen, out[2] = e.peBlue;
        } else {
            // Red is in bits 16-23: 0x00FF8040 becomes 255, 128, 64, and the top byte is dropped.
            const uint32_t c = view.pixels[i];
            out[0] = static_cast<uint8_t>(c >> 16), out[1] = static_cast<uint8_t>(c >> 8),
            out[2] = static_cast<uint8_t>(c);
        }
    }
    return image;
}

std::vector<uint8_t> CaptureSystemPalette() {
    const ScreenView view = ViewScreen();
    std::vector<uint8_t> rgb(256 * 3, 0);
    // Without a system palette the result is still 768 bytes, all black.
    if (!view.systemPalette) return rgb;
    for (int i = 0; i < 256; ++i) {
        rgb[3 * i] = view.systemPalette[i].peRed;
        rgb[3 * i + 1] = view.systemPalette[i].peGreen;
        rgb[3 * i + 2] = view.systemPalette[i].peBlue;
    }
    return rgb;
}

std::vector<uint8_t> CaptureColourValues() {
    const ScreenView view = ViewScreen();
    const size_t pixels = static_cast<size_t>(view.width) * view.height;
    // 255 marks a pixel without a colour value, and fills the whole result outside palette mode.
    std::vector<uint8_t> values(pixels, 255);
    if (view.mode != DisplayMode::Palette8) return values;
    // A drawn pixel shows a slot of the animated palette; its colour value is that slot's entry.
    int entryOfSlot[256];
    // Looked up once for each slot, not for each pixel.
    for (int slot = 0; slot < 256; ++slot) entryOfSlot[slot] = SystemSlotOwner(slot);
    for (size_t i = 0; i < pixels; ++i) {
        const int entry = entryOfSlot[view.indices[i]];
        // If entry 30 owns slot 40, a pixel of index 40 yields 30; slots with a negative or too
        // high owner keep 255.
        if (entry >= 0 && entry < ColourValueCount) values[i] = static_cast<uint8_t>(entry);
    }
    return values;
}

std::vector<uint8_t> CaptureAnimatedEntries() {
    // Entries outside the last animated range stay black.
    std::vector<uint8_t> rgb(AnimatedEntryCount * 3, 0);
    const vorla::emu::AnimatedEntries last = LastAnimatedEntries();
    for (UINT i = 0; i < last.count; ++i) {
        const UINT entry = last.first + i;
        // Entries rise with i, so the rest would be out of range too.
        if (entry >= static_cast<UINT>(AnimatedEntryCount)) break;
        rgb[3 * entry] = last.entries[i].peRed;
        rgb[3 * entry + 1] = last.entries[i].peGreen;
        rgb[3 * entry + 2] = last.entries[i].peBlue;
    }
    return rgb;
}

} // namespace vorla::render
