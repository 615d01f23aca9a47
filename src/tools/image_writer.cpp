#include "tools/image_writer.h"

#ifndef VORLA_RENDER_PPM_ONLY
#include <png.h>
#endif

#include <cctype>
#include <cerrno>
#include <string>

namespace vorla::render {

#ifdef VORLA_RENDER_PPM_ONLY
const OutputFormats WrittenFormats{.pngAndGif = false};
#else
const OutputFormats WrittenFormats{.pngAndGif = true};
#endif

bool IsPpmPath(const std::string& path) {
    return path.size() >= 4 && std::tolower(static_cast<unsigned char>(path[path.size() - 1])) == 'm' &&
           std::tolower(static_cast<unsigned char>(path[path.size() - 3])) == 'p';
}

#ifdef VORLA_RENDER_PPM_ONLY
void WritePng(OutputFile& out, const RgbImage&) {
    out.Fail(0, PpmOnlyNote);
}
#else
void WritePng(OutputFile& out, const RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    FILE* stream = out.Stream();
    errno = 0;
    // The simplified writer adds no time stamp, so the same frame always gives the same bytes.
    const int ok = png_image_write_to_stdio(&png, stream, 0, image.rgb.data(), 0, nullptr);
    const int error = errno;
    const std::string message = png.message;
    png_image_free(&png);
    if (!ok) out.Fail(error, message.c_str());
    out.Finish();
}
#endif

void WritePpm(OutputFile& out, const RgbImage& image) {
    const std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    out.Write(header.data(), header.size());
    out.Write(image.rgb.data(), image.rgb.size());
    out.Finish();
}

void WriteBytes(OutputFile& out, const std::vector<uint8_t>& bytes) {
    out.Write(bytes.data(), bytes.size());
    out.Finish();
}

void WriteImage(OutputFile& out, const RgbImage& image) {
    if (IsPpmPath(out.Path()))
        WritePpm(out, image);
    else
        WritePng(out, image);
}

} // namespace vorla::render
