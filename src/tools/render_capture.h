// What vorla-render takes from the emulated display: the visible frame, the system palette, the
// colour values drawn and the entries last handed to AnimatePalette.
#pragma once

#include <cstdint>
#include <vector>

namespace vorla::render {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3, row by row from the top
};

RgbImage CaptureFrame();
// 256 x (r, g, b) of the system palette (palette display).
std::vector<uint8_t> CaptureSystemPalette();
// width * height colour values 0-234; 255 where nothing has been drawn since the blackening.
std::vector<uint8_t> CaptureColourValues();
// 235 x (r, g, b): the animated entries as last handed to AnimatePalette (black before the first).
std::vector<uint8_t> CaptureAnimatedEntries();

} // namespace vorla::render
