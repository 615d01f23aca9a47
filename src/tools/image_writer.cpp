#include "tools/image_writer.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <memory>

namespace vorla::render {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool Finish(File file) {
    return std::fclose(file.release()) == 0;
}

} // namespace

bool WritePng(const std::string& path, const RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    // The simplified writer adds no time stamp, so the same frame always gives the same bytes.
    const int ok = png_image_write_to_stdio(&png, file.get(), 0, image.rgb.data(), 0, nullptr);
    png_image_free(&png);
    return Finish(std::move(file)) && ok != 0;
}

bool WritePpm(const std::string& path, const RgbImage& image) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    const bool ok = std::fprintf(file.get(), "P6\n%d %d\n255\n", image.width, image.height) > 0 &&
                    std::fwrite(image.rgb.data(), 1, image.rgb.size(), file.get()) == image.rgb.size();
    return Finish(std::move(file)) && ok;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return Finish(std::move(file)) && ok;
}

bool WriteImage(const std::string& path, const RgbImage& image) {
    const bool ppm = path.size() >= 4 &&
                     std::tolower(static_cast<unsigned char>(path[path.size() - 1])) == 'm' &&
                     std::tolower(static_cast<unsigned char>(path[path.size() - 3])) == 'p';
    return ppm ? WritePpm(path, image) : WritePng(path, image);
}

} // namespace vorla::render
