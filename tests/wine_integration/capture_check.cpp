// Judges screen captures (binary PPM) of the Wine acceptance run.
//   capture_check growing a.ppm      0 when the picture grows from top and bottom: the top and the
//                                    bottom row are drawn while the middle row is still black
//   capture_check drawn a.ppm        0 when the middle row is drawn as well
//   capture_check reached a.ppm      0 when the top, middle and bottom rows each hold a drawn pixel: for
//                                    a screen that keeps every row in the colours the palette had when
//                                    it was drawn, where a row drawn in a dark phase is mostly black
//   capture_check animated a.ppm b.ppm   0 when b differs from a by colour only: many pixels
//                                    changed, and pixels that share a colour in one capture mostly
//                                    share one colour in the other (the same image, another palette)
//   capture_check identical a.ppm b.ppm  0 when the captures are the same pixel for pixel
// Prints what it measured. Exit code 1: the condition does not hold; 2: unreadable input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The next number of a PPM header, skipping blanks and # comments.
bool ReadHeaderNumber(std::istream& in, int* value) {
    for (;;) {
        in >> std::ws;
        if (in.peek() != '#') break;
        std::string comment;
        std::getline(in, comment);
    }
    return static_cast<bool>(in >> *value);
}

bool ReadPpm(const char* path, Image* image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic;
    if (!ReadHeaderNumber(in, &image->width) || !ReadHeaderNumber(in, &image->height) ||
        !ReadHeaderNumber(in, &maxValue))
        return false;
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || image->width <= 0 || image->height <= 0) return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(image->width) * image->height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return false;
    image->pixels.resize(bytes.size() / 3);
    for (size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] =
            (uint32_t{bytes[3 * i]} << 16) | (uint32_t{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
    return true;
}

int DrawnInRow(const Image& image, int y) {
    int drawn = 0;
    for (int x = 0; x < image.width; ++x) drawn += image.at(x, y) != 0;
    return drawn;
}

// Whether the drawing reached the top, middle and bottom rows, however dark they came out.
int Reached(const Image& image) {
    const int top = DrawnInRow(image, 0);
    const int bottom = DrawnInRow(image, image.height - 1);
    const int middle = DrawnInRow(image, image.height / 2);
    std::printf("drawn pixels: top row %d, middle row %d, bottom row %d (of %d)\n", top, middle, bottom,
                image.width);
    return top > 0 && middle > 0 && bottom > 0 ? 0 : 1;
}

int Growing(const Image& image, bool wantMiddleBlack) {
    const int top = DrawnInRow(image, 0);
    const int bottom = DrawnInRow(image, image.height - 1);
    const int middle = DrawnInRow(image, image.height / 2);
    std::printf("drawn pixels: top row %d, middle row %d, bottom row %d (of %d)\n", top, middle, bottom,
                image.width);
    const bool edges = top > image.width / 2 && bottom > image.width / 2;
    if (wantMiddleBlack) return edges && middle == 0 ? 0 : 1;
    return edges && middle > image.width / 2 ? 0 : 1;
}

// Share of the pixels that follow the majority mapping from their colour in `from` to a colour in
// `to`; also the number of colours of `from`.
double MappingConsistency(const Image& from, const Image& to, size_t* colours) {
    std::map<uint32_t, std::map<uint32_t, size_t>> mapping;
    for (size_t i = 0; i < from.pixels.size(); ++i) mapping[from.pixels[i]][to.pixels[i]] += 1;
    size_t consistent = 0;
    for (const auto& [colour, targets] : mapping) {
        size_t best = 0;
        for (const auto& [target, count] : targets) best = std::max(best, count);
        consistent += best;
    }
    *colours = mapping.size();
    return static_cast<double>(consistent) / static_cast<double>(from.pixels.size());
}

int Compare(const Image& a, const Image& b, bool wantAnimated) {
    if (a.width != b.width || a.height != b.height) {
        std::printf("sizes differ\n");
        return 1;
    }
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != b.pixels[i];
    // A palette may show several colour values in one colour at a moment (dark ramps, cross-fades), so
    // the capture whose colours tell more apart decides: from it, one colour must lead to one colour.
    size_t coloursA = 0, coloursB = 0;
    const double forward = MappingConsistency(a, b, &coloursA);
    const double backward = MappingConsistency(b, a, &coloursB);
    const double consistentShare = std::max(forward, backward);
    const size_t colours = std::max(coloursA, coloursB);
    const double changedShare = static_cast<double>(changed) / static_cast<double>(a.pixels.size());
    std::printf("changed pixels %.2f%%, colours %zu and %zu, pixels following one colour mapping %.2f%% "
                "(a to b) and %.2f%% (b to a)\n",
                100.0 * changedShare, coloursA, coloursB, 100.0 * forward, 100.0 * backward);
    if (!wantAnimated) return changed == 0 ? 0 : 1;
    return changedShare > 0.05 && colours > 20 && consistentShare > 0.9 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: capture_check growing|drawn|reached a.ppm | animated|identical a.ppm b.ppm\n");
        return 2;
    }
    const std::string mode = argv[1];
    Image a, b;
    if (!ReadPpm(argv[2], &a) || (argc > 3 && !ReadPpm(argv[3], &b))) {
        std::fprintf(stderr, "capture_check: cannot read the captures\n");
        return 2;
    }
    if (mode == "growing" || mode == "drawn") return Growing(a, mode == "growing");
    if (mode == "reached") return Reached(a);
    if (argc > 3 && (mode == "animated" || mode == "identical")) return Compare(a, b, mode == "animated");
    std::fprintf(stderr, "capture_check: unknown check '%s'\n", mode.c_str());
    return 2;
}
