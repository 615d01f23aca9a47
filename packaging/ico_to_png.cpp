// ico_to_png: one image of a Windows icon file as a PNG of a given size, for the hicolor icon theme.
//
// Usage: ico_to_png ICON.ico SIZE OUT.png
//
// Takes the largest image of the icon whose side divides SIZE (else the largest one) and enlarges it
// by repeating pixels, so the icon's pixel art stays sharp. Reads the DIB images of 1, 4, 8, 24 and
// 32 bits per pixel (the AND mask gives the transparency) and images stored as PNG (copied as they
// are when their size is SIZE).
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One record of the icon's directory. main picks an image by these dimensions, while DecodeDib
// takes the real ones from the image's own header.
struct Entry {
    int width;
    int height;
    uint32_t size;
    uint32_t offset;
};

// Holds exactly width * height * 4 bytes with no row padding, which the index arithmetic in
// DecodeDib, Enlarge and WritePng relies on.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // r, g, b, a; top row first
};

// Little-endian whatever the host. The check makes a truncated file end in an exception instead of
// a read past the buffer.
uint32_t Read16(const std::vector<uint8_t>& data, size_t at) {
    if (at + 2 > data.size()) throw std::runtime_error("the icon file is cut short");
    return data[at] | data[at + 1] << 8;
}

uint32_t Read32(const std::vector<uint8_t>& data, size_t at) {
    return Read16(data, at) | Read16(data, at + 2) << 16;
}

// Relies on ReadDirectory having checked that offset + size lies within data; the size test then
// keeps all eight compared bytes inside the entry.
bool IsPng(const std::vector<uint8_t>& data, const Entry& entry) {
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (entry.size < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (data[entry.offset + i] != Signature[i]) return false;
    return true;
}

std::vector<Entry> ReadDirectory(const std::vector<uint8_t>& data) {
    if (Read16(data, 0) != 0 || Read16(data, 2) != 1) throw std::runtime_error("not an icon file");
    const uint32_t count = Read16(data, 4);
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        // A 6-byte file header comes first, then one 16-byte record per image.
        const size_t at = 6 + 16 * i;
        if (at + 16 > data.size()) throw std::runtime_error("the icon directory is cut short");
        // A side is stored in one byte, so 256 doesn't fit and is written as 0.
        Entry entry{data[at] ? data[at] : 256, data[at + 1] ? data[at + 1] : 256, Read32(data, at + 8),
                    Read32(data, at + 12)};
        // The sum is taken in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits
        // and pass.
        if (uint64_t{entry.offset} + entry.size > data.size())
            throw std::runtime_error("an icon image lies beyond the end of the file");
        entries.push_back(entry);
    }
    // main dereferences its chosen entry without a null test, so an empty list must not get
    // through.
    if (entries.empty()) throw std::runtime_error("the icon file holds no image");
    return entries;
}

// Finds the parts of the image by adding up their sizes, in file order: header, colour table,
// colour rows, mask rows. A 16 x 16 image at 4 bits with a 40-byte header and 16 colours takes 40
// + 64 + 128 + 64 = 296 bytes.
Rgba DecodeDib(const std::vector<uint8_t>& data, const Entry& entry) {
    const size_t base = entry.offset;
    const uint32_t headerSize = Read32(data, base);
    const int width = static_cast<int32_t>(Read32(data, base + 4));
    const int height = static_cast<int32_t>(Read32(data, base + 8)) / 2; // the XOR image and the mask
    const int bits = static_cast<int>(Read16(data, base + 14));
    // A negative height, which marks a top-down DIB, is refused here too, as the row arithmetic
    // below assumes bottom-up rows.
    if (headerSize < 40 || width <= 0 || height <= 0 || width > 256 || height > 256)
        throw std::runtime_error("an icon image has an unreadable header");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        throw std::runtime_error("an icon image has " + std::to_string(bits) + " bits per pixel");
    uint32_t colours = Read32(data, base + 32);
    // A count of 0 in the header means the full table, such as 16 colours at 4 bits.
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    if (bits > 8) colours = 0;
    const size_t table = base + headerSize;
    // Rows are padded to whole 32-bit words: 17 pixels at 4 bits are 68 bits, so 3 words or 12
    // bytes.
    const size_t xorRow = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t andRow = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t xorStart = table + 4 * colours;
    const size_t andStart = xorStart + xorRow * height;
    // The mask must be present even at 32 bits, where its contents go unused.
    if (andStart + andRow * height > base + entry.size)
        throw std::runtime_error("an icon image is cut short");

    Rgba image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        const size_t row = xorStart + xorRow * (height - 1 - y); // DIB rows run bottom-up
        const size_t mask = andStart + andRow * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &image.pixels[(static_cast<size_t>(y) * width + x) * 4];
            uint8_t r, g, b, a = 255;
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 2 gives
                // bit 8, so byte 1 shifted by 4; x = 3 gives bit 12, so byte 1 shifted by 0.
                const uint32_t index = (data[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= colours) throw std::runtime_error("an icon pixel lies beyond its colour table");
                const size_t c = table + 4 * index;
                b = data[c], g = data[c + 1], r = data[c + 2];
            } else {
                const size_t p = row + static_cast<size_t>(x) * (bits / 8);
                b = data[p], g = data[p + 1], r = data[p + 2];
                if (bits == 32) a = data[p + 3];
            }
            // A set mask bit makes the pixel transparent. 32-bit images carry their own alpha, so
            // the mask is not consulted for them.
            if (bits < 32 && (data[mask + x / 8] >> (7 - x % 8) & 1)) a = 0;
            out[0] = r, out[1] = g, out[2] = b, out[3] = a;
        }
    }
    return image;
}

void WritePng(const Rgba& image, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so failures in the calls below also
    // land here. png, info and file are not changed after it and so still hold valid values for
    // the clean-up.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, &image.pixels[static_cast<size_t>(y) * image.width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at the close, so a full disk can show up here first.
    if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}

// Each output pixel copies the source pixel at its scaled-down position, rounded down. From 16 to
// 48, x = 0 to 2 read column 0 and x = 3 reads column 1. When the size is no multiple of the
// source side, pixels repeat unevenly or are skipped.
Rgba Enlarge(const Rgba& image, int size) {
    Rgba out{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const size_t from =
                (static_cast<size_t>(y * image.height / size) * image.width + x * image.width / size) * 4;
            for (int c = 0; c < 4; ++c)
                out.pixels[(static_cast<size_t>(y) * size + x) * 4 + c] = image.pixels[from + c];
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ico_to_png ICON.ico SIZE OUT.png\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // atoi gives 0 for text that doesn't start with a number, which the range check refuses.
        const int size = std::atoi(argv[2]);
        if (size < 1 || size > 1024) throw std::runtime_error("SIZE must be 1-1024");

        const std::vector<Entry> entries = ReadDirectory(data);
        const Entry* best = nullptr;
        for (const Entry& e : entries) {
            const bool fits = e.width == e.height && size % e.width == 0;
            const bool bestFits = best && best->width == best->height && size % best->width == 0;
            // A fitting image beats any that doesn't fit; among equals the wider wins, and a tie
            // keeps the earlier. For SIZE 96 with sides 32, 48 and 64, it takes 32, then 48, and
            // stays there as 64 doesn't divide 96.
            if (!best || (fits && !bestFits) || (fits == bestFits && e.width > best->width)) best = &e;
        }
        if (IsPng(data, *best)) {
            if (best->width != size || best->height != size)
                throw std::runtime_error("the icon's PNG image is not " + std::to_string(size) + " pixels");
            std::ofstream out(argv[3], std::ios::binary);
            out.write(reinterpret_cast<const char*>(&data[best->offset]), best->size);
            // A failed open or write leaves the stream in a failed state, so this one test after
            // flushing covers both.
            if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[3]);
            return 0;
        }
        WritePng(Enlarge(DecodeDib(data, *best), size), argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ico_to_png: %s: %s\n", argv[1], error.what());
        // Keeps a half-written image from being taken for a finished one. It runs on every failure
        // caught here, so an OUT.png from an earlier run goes as well.
        std::remove(argv[3]);
        return 1;
    }
    return 0;
}
