// The saver's icon (vorla.ico, the one the Windows build links) as pixels, for the window systems
// that take an icon from the program: the saver window and the setup dialog on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorla::resources {

struct IconImage {
    int size = 0;               // width and height in pixels; 0 when the icon cannot be read
    std::vector<uint32_t> argb; // size * size pixels 0xAARRGGBB, top row first
};

// The largest bitmap image of an .ico file (4, 8 or 32 bits a pixel, with its transparency mask);
// images stored as PNG are skipped.
IconImage DecodeIcon(std::span<const uint8_t> ico);

// The saver's own icon, compiled into the program.
const IconImage& SaverIcon();

} // namespace vorla::resources
