// icon_tool: draws the icon of packaging/icons/vorla.svg at any size, as the PNGs of the hicolor
// icon theme and as the Windows icon file that the saver links.
//
// Usage: icon_tool png ICON.svg SIZE OUT.png
//        icon_tool ico ICON.svg OUT.ico      (16, 24, 32, 48, 64, 128 and 256 pixels, 32-bit colour;
//                                              the 256-pixel image stored as PNG, as Windows wants)
//
// It reads the few SVG elements the icon is drawn with: rect (x, y, width, height, rx) and circle
// (cx, cy, r), each with fill="#rrggbb", painted in order on the view box. Each pixel is the average
// of a grid of samples, so edges are smooth at every size and the same SVG in a browser looks alike.
// The output depends on nothing but the SVG: no dates, no library versions in the files.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int SamplesPerSide = 16;                 // per pixel: 16 x 16 samples
constexpr std::array<int, 7> IcoSizes{16, 24, 32, 48, 64, 128, 256};
constexpr int PngInIcoFrom = 256;                  // images this large go into the .ico as PNG

struct Shape {
    enum Kind { Rect, Circle } kind;
    double x = 0, y = 0, width = 0, height = 0, radius = 0; // a circle: centre (x, y) and radius
    uint32_t rgb = 0;

    bool Contains(double px, double py) const {
        if (kind == Circle) {
            const double dx = px - x, dy = py - y;
            return dx * dx + dy * dy <= radius * radius;
        }
        if (px < x || py < y || px > x + width || py > y + height) return false;
        // Rounded corners: outside the inner rectangle, within radius of its nearest corner.
        const double r = std::min({radius, width / 2, height / 2});
        const double cx = std::clamp(px, x + r, x + width - r), cy = std::clamp(py, y + r, y + height - r);
        const double dx = px - cx, dy = py - cy;
        return dx * dx + dy * dy <= r * r;
    }
};

struct Drawing {
    double viewWidth = 0, viewHeight = 0;
    std::vector<Shape> shapes;
};

struct Image {
    int size = 0;
    std::vector<uint8_t> rgba; // size * size pixels, top row first, straight alpha
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "icon_tool: %s\n", message.c_str());
    std::exit(1);
}

std::optional<std::string> Attribute(const std::string& element, const std::string& name) {
    const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
    std::smatch match;
    if (!std::regex_search(element, match, pattern)) return std::nullopt;
    return match[1].str();
}

double Number(const std::string& element, const std::string& name, bool required = true) {
    const std::optional<std::string> text = Attribute(element, name);
    if (!text) {
        if (required) Fail("<" + element.substr(1, element.find(' ') - 1) + "> has no " + name);
        return 0;
    }
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end == text->c_str() || *end != '\0') Fail(name + "=\"" + *text + "\" is not a number");
    return value;
}

Drawing ReadSvg(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comments may mention elements: drop them first.
    text = std::regex_replace(text, std::regex("<!--[\\s\\S]*?-->"), "");
    Drawing drawing;
    const std::regex elementPattern("<(svg|rect|circle)\\s[^>]*>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), elementPattern); it != std::sregex_iterator(); ++it) {
        const std::string element = it->str();
        const std::string kind = (*it)[1].str();
        if (kind == "svg") {
            const std::optional<std::string> box = Attribute(element, "viewBox");
            if (!box) Fail("the <svg> has no viewBox");
            double x0, y0;
            if (std::sscanf(box->c_str(), "%lf %lf %lf %lf", &x0, &y0, &drawing.viewWidth, &drawing.viewHeight) != 4 ||
                x0 != 0 || y0 != 0 || drawing.viewWidth <= 0 || drawing.viewWidth != drawing.viewHeight)
                Fail("the viewBox must be \"0 0 N N\"");
            continue;
        }
        Shape shape{kind == "rect" ? Shape::Rect : Shape::Circle};
        const std::optional<std::string> fill = Attribute(element, "fill");
        if (!fill || !std::regex_match(*fill, std::regex("#[0-9a-fA-F]{6}")))
            Fail(kind + " needs fill=\"#rrggbb\"");
        shape.rgb = static_cast<uint32_t>(std::strtoul(fill->c_str() + 1, nullptr, 16));
        if (shape.kind == Shape::Rect) {
            shape.x = Number(element, "x");
            shape.y = Number(element, "y");
            shape.width = Number(element, "width");
            shape.height = Number(element, "height");
            shape.radius = Number(element, "rx", false);
        } else {
            shape.x = Number(element, "cx");
            shape.y = Number(element, "cy");
            shape.radius = Number(element, "r");
        }
        drawing.shapes.push_back(shape);
    }
    if (drawing.viewWidth == 0) Fail(path + " has no <svg viewBox>");
    if (drawing.shapes.empty()) Fail(path + " draws nothing");
    return drawing;
}

Image Draw(const Drawing& drawing, int size) {
    Image image{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
    const double scale = drawing.viewWidth / size; // view units per pixel
    constexpr int samples = SamplesPerSide * SamplesPerSide;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            uint32_t sum[3] = {0, 0, 0}, covered = 0;
            for (int sy = 0; sy < SamplesPerSide; ++sy) {
                for (int sx = 0; sx < SamplesPerSide; ++sx) {
                    const double x = (px + (sx + 0.5) / SamplesPerSide) * scale;
                    const double y = (py + (sy + 0.5) / SamplesPerSide) * scale;
                    for (auto shape = drawing.shapes.rbegin(); shape != drawing.shapes.rend(); ++shape) {
                        if (!shape->Contains(x, y)) continue;
                        sum[0] += shape->rgb >> 16;
                        sum[1] += (shape->rgb >> 8) & 0xFF;
                        sum[2] += shape->rgb & 0xFF;
                        covered += 1;
                        break;
                    }
                }
            }
            uint8_t* out = &image.rgba[(static_cast<size_t>(py) * size + px) * 4];
            for (int c = 0; c < 3; ++c) out[c] = covered ? static_cast<uint8_t>((sum[c] + covered / 2) / covered) : 0;
            out[3] = static_cast<uint8_t>((covered * 255 + samples / 2) / samples);
        }
    }
    return image;
}

void AppendPng(std::vector<uint8_t>& out, const Image& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) Fail("libpng: out of memory");
    if (setjmp(png_jmpbuf(png))) Fail("libpng could not write the image");
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, image.size, image.size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < image.size; ++y)
        png_write_row(png, &image.rgba[static_cast<size_t>(y) * image.size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// Appends the low `bytes` (1 to 4) bytes of value, little-endian.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An icon image as Windows stores it: a BITMAPINFOHEADER of twice the height, the colours bottom
// row first as BGRA, then the AND mask (1 = transparent) with rows padded to 4 bytes.
std::vector<uint8_t> Dib(const Image& image) {
    const int size = image.size;
    const size_t maskRow = ((static_cast<size_t>(size) + 31) / 32) * 4;
    std::vector<uint8_t> dib;
    Put(dib, 40, 4);
    Put(dib, size, 4);
    Put(dib, 2 * size, 4);
    Put(dib, 1, 2);  // planes
    Put(dib, 32, 2); // bits a pixel
    Put(dib, 0, 4);  // BI_RGB
    Put(dib, static_cast<uint32_t>(size * size * 4 + maskRow * size), 4);
    for (int field = 0; field < 4; ++field) Put(dib, 0, 4); // resolution, colours used and important: none
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * size + x) * 4];
            dib.insert(dib.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < size; ++x)
            if (image.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Fail("cannot write " + path);
}

int SizeArgument(const char* text) {
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || size < 1 || size > 1024) Fail(std::string("size '") + text + "' is not 1 to 1024");
    return static_cast<int>(size);
}

int Usage(FILE* to) {
    std::fprintf(to, "Usage: icon_tool png ICON.svg SIZE OUT.png\n"
                     "       icon_tool ico ICON.svg OUT.ico\n"
                     "Draws the icon of ICON.svg as a SIZE x SIZE PNG, or as a Windows icon file holding it at\n"
                     "16, 24, 32, 48, 64, 128 and 256 pixels in 32-bit colour.\n");
    return to == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") return Usage(stdout);
    if (command == "png" && argc == 5) {
        std::vector<uint8_t> bytes;
        AppendPng(bytes, Draw(ReadSvg(argv[2]), SizeArgument(argv[3])));
        Write(argv[4], bytes);
        return 0;
    }
    if (command == "ico" && argc == 4) {
        const Drawing drawing = ReadSvg(argv[2]);
        std::vector<std::vector<uint8_t>> images;
        for (int size : IcoSizes) {
            const Image image = Draw(drawing, size);
            std::vector<uint8_t> bytes;
            if (size >= PngInIcoFrom)
                AppendPng(bytes, image);
            else
                bytes = Dib(image);
            images.push_back(std::move(bytes));
        }
        std::vector<uint8_t> ico;
        Put(ico, 0, 2);
        Put(ico, 1, 2); // an icon
        Put(ico, static_cast<uint32_t>(images.size()), 2);
        uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
        for (size_t i = 0; i < images.size(); ++i) {
            const int size = IcoSizes[i];
            Put(ico, size >= 256 ? 0 : size, 1); // 0 means 256
            Put(ico, size >= 256 ? 0 : size, 1);
            Put(ico, 0, 2); // no colour table; reserved
            Put(ico, 1, 2);
            Put(ico, 32, 2);
            Put(ico, static_cast<uint32_t>(images[i].size()), 4);
            Put(ico, offset, 4);
            offset += static_cast<uint32_t>(images[i].size());
        }
        for (const std::vector<uint8_t>& image : images) ico.insert(ico.end(), image.begin(), image.end());
        Write(argv[3], ico);
        return 0;
    }
    return Usage(stderr);
}
