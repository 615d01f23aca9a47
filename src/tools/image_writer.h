// Writing a frame of 8-bit RGB pixels as PNG (libpng) or binary PPM, and raw byte files, into an
// output file (which the caller then commits).
#pragma once

#include "output/output_file.h"
#include "tools/render_capture.h"
#include "tools/render_options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorla::render {

// Each writes the whole file and finishes it; a failure throws OutputError naming the file.
// Whether a picture of this name is written as PPM (a name ending in ".ppm", any case); else PNG.
bool IsPpmPath(const std::string& path);
// What this build writes: without libpng and giflib (vorla-render.exe) PPM and the raw dumps only.
extern const OutputFormats WrittenFormats;

void WritePng(output::OutputFile& out, const RgbImage& image);
void WritePpm(output::OutputFile& out, const RgbImage& image);
void WriteBytes(output::OutputFile& out, const std::vector<uint8_t>& bytes);
// PNG or PPM by the ending of the output's name.
void WriteImage(output::OutputFile& out, const RgbImage& image);

} // namespace vorla::render
