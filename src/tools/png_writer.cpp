// WritePng with libpng, where the build has it (see png_writer_none.cpp).
#include "tools/image_writer.h"

#include <png.h>

#include <cerrno>
#include <string>

namespace vorla::render {

void WritePng(output::OutputFile& out, const RgbImage& image) {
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

} // namespace vorla::render
