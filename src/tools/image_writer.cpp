// The writers every build has; WritePng is png_writer.cpp (libpng) or png_writer_none.cpp.
#include "tools/image_writer.h"

#include <cctype>
#include <string>

namespace vorla::render {

#ifdef VORLA_RENDER_PPM_ONLY
const OutputFormats WrittenFormats{.pngAndGif = false};
#else
const OutputFormats WrittenFormats{.pngAndGif = true};
#endif

bool IsPpmPath(const std::string& path) {
    // The length test comes first so that indexing back from the end cannot wrap below zero; the
    // casts keep bytes above 127 valid for tolower.
    return path.size() >= 4 && std::tolower(static_cast<unsigned char>(path[path.size() - 1])) == 'm' &&
           std::tolower(static_cast<unsigned char>(path[path.size() - 3])) == 'p';
}

void WritePpm(output::OutputFile& out, const RgbImage& image) {
    // A 640 x 480 image gets a 15-byte header, then 921600 sample bytes exactly as they lie in
    // rgb.
    const std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    out.Write(header.data(), header.size());
    out.Write(image.rgb.data(), image.rgb.size());
    out.Finish();
}

void WriteBytes(output::OutputFile& out, const std::vector<uint8_t>& bytes) {
    out.Write(bytes.data(), bytes.size());
    out.Finish();
}

// The output's own path decides; in a build without libpng the PNG branch ends in Fail.
void WriteImage(output::OutputFile& out, const RgbImage& image) {
    if (IsPpmPath(out.Path()))
        WritePpm(out, image);
    else
        WritePng(out, image);
}

} // namespace vorla::render
