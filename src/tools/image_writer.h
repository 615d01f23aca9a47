// Writing a frame of 8-bit RGB pixels as PNG (libpng) or binary PPM, and raw byte files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorla::render {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3, row by row from the top
};

// Each returns false when the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image);
bool WritePpm(const std::string& path, const RgbImage& image);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// PNG or PPM by the name's ending.
bool WriteImage(const std::string& path, const RgbImage& image);

} // namespace vorla::render
