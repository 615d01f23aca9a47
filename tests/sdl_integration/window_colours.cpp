// What an X11 window shows, read back through its own colour map, for the colour-map presenter's test.
// Prints one line of name=value pairs for window ID:
//   class      the visual's class (DirectColor, TrueColor, ...)
//   unequal    pixels whose red, green and blue fields differ (a pixel (i, i, i) stands for index i)
//   lit        share of pixels whose colour through the map is not black
//   coloured   share of pixels whose colour through the map is not a grey
//   statics    static cells (0-9, 246-255) that do not hold the system's twenty fixed colours
//   cells      a hash of cells 10-245, the animated colours
//   installed  1 when the window's colour map is installed
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int Shift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

const char* ClassName(int c) {
    switch (c) {
    case StaticGray:
        return "StaticGray";
    case GrayScale:
        return "GrayScale";
    case StaticColor:
        return "StaticColor";
    case PseudoColor:
        return "PseudoColor";
    case TrueColor:
        return "TrueColor";
    case DirectColor:
        return "DirectColor";
    }
    return "unknown";
}

// The twenty colours of system slots 0-9 and 246-255, as 0xRRGGBB.
constexpr uint32_t StaticColours[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_colours WINDOW\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_colours: no display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::fprintf(stderr, "window_colours: no window %s\n", argv[1]);
        return 1;
    }
    const Visual* visual = attributes.visual;
    std::printf("class=%s", ClassName(visual->c_class));
    if (visual->c_class != DirectColor) {
        std::printf("\n");
        return 0;
    }
    const int rs = Shift(visual->red_mask), gs = Shift(visual->green_mask), bs = Shift(visual->blue_mask);
    const unsigned long rm = visual->red_mask >> rs, gm = visual->green_mask >> gs,
                        bm = visual->blue_mask >> bs;

    // Cell i is the pixel whose three fields are all i.
    std::vector<XColor> cells(256);
    for (unsigned long i = 0; i < 256; ++i) cells[i].pixel = (i << rs) | (i << gs) | (i << bs);
    XQueryColors(display, attributes.colormap, cells.data(), 256);
    auto rgb = [&](unsigned long i) {
        return (uint32_t{cells[i].red} >> 8) << 16 | (uint32_t{cells[i].green} >> 8) << 8 |
               cells[i].blue >> 8;
    };
    int statics = 0;
    for (int k = 0; k < 20; ++k) statics += rgb(k < 10 ? k : 236 + k) != StaticColours[k];
    uint64_t hash = 1469598103934665603ull;
    for (unsigned long i = 10; i < 246; ++i) hash = (hash ^ rgb(i)) * 1099511628211ull;

    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "window_colours: cannot read the window's image\n");
        return 1;
    }
    long unequal = 0, lit = 0, coloured = 0;
    const long pixels = static_cast<long>(attributes.width) * attributes.height;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const unsigned long r = (p >> rs) & rm, g = (p >> gs) & gm, b = (p >> bs) & bm;
            if (r != g || g != b || r > 255) {
                ++unequal;
                continue;
            }
            const uint32_t c = rgb(r);
            lit += c != 0;
            coloured += (c >> 16) != ((c >> 8) & 0xFF) || ((c >> 8) & 0xFF) != (c & 0xFF);
        }
    XDestroyImage(image);

    int count = 0;
    Colormap* maps = XListInstalledColormaps(display, window, &count);
    int installed = 0;
    for (int i = 0; i < count; ++i) installed |= maps[i] == attributes.colormap;
    if (maps) XFree(maps);

    std::printf(" unequal=%ld lit=%.3f coloured=%.3f statics=%d cells=%016llx installed=%d\n", unequal,
                static_cast<double>(lit) / pixels, static_cast<double>(coloured) / pixels, statics,
                static_cast<unsigned long long>(hash), installed);
    XCloseDisplay(display);
    return 0;
}
