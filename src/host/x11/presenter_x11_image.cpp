// Presenting through X11 images of the window's own visual, in a shared-memory image (a plain image
// where the server cannot share memory), in one of two ways:
// - the CPU lookup for true-colour visuals that SDL's window surface does not know, such as 30-bit
//   (10-10-10) displays: the same re-colouring, through a table in the visual's own pixel layout;
// - the X server's lookup (--colour-map), on a DirectColor visual: index i is sent once, as the pixel
//   whose three channels are all i, and the window's own colour map gives each such pixel its colour.
//   A palette change rewrites the 256 cells (3 KB) and re-sends nothing; drawn rows alone are sent.
#include "host/x11/presenter_x11_image.h"

#include "host/x11/x_errors.h"
#include "present/recolour.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vorla::host::x11 {
namespace {

// One channel of the visual: where its bits are and how many.
struct Channel {
    int shift = 0;
    int bits = 0;
};

Channel ChannelOf(unsigned long mask) {
    Channel c;
    if (mask == 0) return c;
    while (!(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return mask == 0 ? c : Channel{}; // not contiguous: unusable
}

// An 8-bit channel value widened (or narrowed) to bits, by repeating its high bits: 0 and 255 stay
// the darkest and the brightest.
uint32_t Widen(uint8_t value, int bits) {
    if (bits <= 8) return static_cast<uint32_t>(value) >> (8 - bits);
    uint32_t wide = 0;
    for (int filled = 0; filled < bits; filled += 8) wide = (wide << 8) | value;
    const int extra = (bits + 7) / 8 * 8 - bits;
    return wide >> extra;
}

class X11ImagePresenter final : public present::Presenter {
  public:
    X11ImagePresenter(Display* display, Window window, int width, int height, Channel red, Channel green,
                      Channel blue)
        : display_(display), window_(window), width_(width), height_(height), red_(red), green_(green),
          blue_(blue) {}

    ~X11ImagePresenter() override {
        // The map is the window's own and lives as long as the window; the server installs the
        // default map again once it is no longer installed.
        if (installed_) XUninstallColormap(display_, colourMap_);
        if (image_) {
            if (shared_) {
                XShmDetach(display_, &segment_);
                XSync(display_, False);
            }
            XDestroyImage(image_); // frees data too when it is ours
            if (shared_) shmdt(segment_.shmaddr);
        }
        if (gc_) XFreeGC(display_, gc_);
    }

    bool Open(Visual* visual, int depth, std::string* why) {
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        if (XShmQueryExtension(display_)) OpenShared(visual, depth);
        if (!image_) {
            image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                  static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
            if (image_) image_->data = static_cast<char*>(std::calloc(image_->bytes_per_line, height_));
        }
        if (!image_ || !image_->data || image_->bits_per_pixel != 32) {
            *why = "cannot make an image of the window's visual";
            return false;
        }
        return true;
    }

    // The X server's lookup: the window's colour map, all of whose cells are ours, gets the colours
    // (install: the map is also installed, as a full-screen saver may, for the screen is its own).
    void UseColourMap(Colormap cells, bool install) {
        colourMap_ = cells;
        if (install) XInstallColormap(display_, colourMap_);
        installed_ = install;
        for (uint32_t i = 0; i < 256; ++i)
            table_[i] = (i << red_.shift) | (i << green_.shift) | (i << blue_.shift);
    }

    const char* Name() const override {
        if (colourMap_) return shared_ ? "colour map (X11 shared image)" : "colour map (X11 image)";
        return shared_ ? "cpu (X11 shared image)" : "cpu (X11 image)";
    }

    void Present(const emu::ScreenView& view, const emu::ScreenChanges& changes) override {
        if (!view.indices || view.width != width_ || view.height != height_) return;
        if (colourMap_) {
            PresentThroughColourMap(view, changes);
            return;
        }
        int first = changes.firstRow, last = changes.lastRow;
        if (changes.palette || !primed_) {
            BuildTable(view.systemPalette);
            ++stats_.paletteUploads;
            primed_ = true;
        }
        if (changes.palette || !shown_) {
            first = 0;
            last = height_;
        }
        if (first < last) {
            const auto start = std::chrono::steady_clock::now();
            WriteRows(view, first, last);
            if (first == 0 && last == height_) {
                stats_.recolourSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++stats_.recolouredFrames;
            }
        } else {
            first = 0; // shown again as it is
            last = height_;
        }
        PutRows(first, last);
        shown_ = true;
        ++stats_.frames;
    }

  private:
    void PresentThroughColourMap(const emu::ScreenView& view, const emu::ScreenChanges& changes) {
        if (changes.palette || !primed_) {
            StoreColours(view.systemPalette);
            ++stats_.paletteUploads;
            stats_.bytesUploaded += 256 * 12; // 12 bytes a cell in the request
            primed_ = true;
        }
        int first = changes.firstRow, last = changes.lastRow;
        if (!shown_) {
            first = 0;
            last = height_;
        }
        if (first < last) {
            WriteRows(view, first, last);
            PutRows(first, last);
        } else if (!changes.palette) {
            PutRows(0, height_); // shown again as it is
        } else {
            XFlush(display_); // the new colours alone
        }
        shown_ = true;
        ++stats_.frames;
    }

    void WriteRows(const emu::ScreenView& view, int first, int last) {
        present::RecolourRows(view.indices, view.width, width_, first, last, table_,
                              reinterpret_cast<uint8_t*>(image_->data) +
                                  static_cast<long>(first) * image_->bytes_per_line,
                              image_->bytes_per_line);
        stats_.rowsUploaded += last - first;
        stats_.bytesUploaded += 4LL * width_ * (last - first);
    }

    void PutRows(int first, int last) {
        if (shared_)
            XShmPutImage(display_, window_, gc_, image_, 0, first, 0, first, static_cast<unsigned>(width_),
                         static_cast<unsigned>(last - first), False);
        else
            XPutImage(display_, window_, gc_, image_, 0, first, 0, first, static_cast<unsigned>(width_),
                      static_cast<unsigned>(last - first));
        // The server has read the image before the next rows are written into it.
        XSync(display_, False);
    }

    // Cell i (the pixel of index i) gets system-palette entry i, each 8-bit channel widened to X's 16.
    void StoreColours(const PALETTEENTRY* palette) {
        XColor cells[256];
        for (int i = 0; i < 256; ++i) {
            cells[i].pixel = table_[i];
            cells[i].red = static_cast<unsigned short>(palette[i].peRed * 257);
            cells[i].green = static_cast<unsigned short>(palette[i].peGreen * 257);
            cells[i].blue = static_cast<unsigned short>(palette[i].peBlue * 257);
            cells[i].flags = DoRed | DoGreen | DoBlue;
        }
        XStoreColors(display_, colourMap_, cells, 256);
    }

    void OpenShared(Visual* visual, int depth) {
        image_ = XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                                 static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        if (!image_) return;
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
        void* address = segment_.shmid >= 0 ? shmat(segment_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address == reinterpret_cast<void*>(-1)) {
            if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
            XDestroyImage(image_);
            image_ = nullptr;
            return;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(address);
        segment_.readOnly = False;
        // A server on another machine refuses the segment: then the plain image it is.
        XErrorTrap trap(display_);
        const Bool attached = XShmAttach(display_, &segment_);
        const bool refused = trap.Failed();
        shmctl(segment_.shmid, IPC_RMID, nullptr); // gone once both sides detach
        if (!attached || refused) {
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
            shmdt(address);
            return;
        }
        shared_ = true;
    }

    void BuildTable(const PALETTEENTRY* palette) {
        for (int i = 0; i < 256; ++i)
            table_[i] = (Widen(palette[i].peRed, red_.bits) << red_.shift) |
                        (Widen(palette[i].peGreen, green_.bits) << green_.shift) |
                        (Widen(palette[i].peBlue, blue_.bits) << blue_.shift);
    }

    Display* display_;
    Window window_;
    int width_;
    int height_;
    Channel red_, green_, blue_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    bool primed_ = false;
    bool shown_ = false;
    uint32_t table_[256] = {};
    Colormap colourMap_ = 0; // the X server's lookup: the window's own colour map
    bool installed_ = false;
};

// The window's visual and its attributes; false (and *why set) when they cannot be read.
struct X11Target {
    Display* display = nullptr;
    Window window = 0;
    XWindowAttributes attributes{};
};

bool ReadTarget(Display* display, Window window, X11Target* target, std::string* why) {
    target->display = display;
    target->window = window;
    XErrorTrap trap(display);
    if (!XGetWindowAttributes(display, window, &target->attributes) || trap.Failed() ||
        !target->attributes.visual) {
        *why = "cannot read the window's visual";
        return false;
    }
    return true;
}

} // namespace

std::string TooFewColoursReason(int bitsPerPixel) {
    return "the display has " + std::to_string(bitsPerPixel) +
           " bits per pixel, and the saver needs a true-colour display of 15 bits or more";
}

bool VisualHasTooFewColours(Display* display, Window window, std::string* why) {
    X11Target target;
    std::string unread;
    if (!ReadTarget(display, window, &target, &unread)) return false;
    const int visualClass = target.attributes.visual->c_class;
    if ((visualClass == TrueColor || visualClass == DirectColor) && target.attributes.depth >= 15)
        return false;
    *why = TooFewColoursReason(target.attributes.depth);
    return true;
}

std::unique_ptr<present::Presenter> CreateX11ImagePresenter(Display* display, Window id, int width,
                                                            int height, std::string* why) {
    X11Target target;
    if (!ReadTarget(display, id, &target, why)) return nullptr;
    const XWindowAttributes& attributes = target.attributes;
    Visual* visual = attributes.visual;
    if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || attributes.depth < 15) {
        *why = TooFewColoursReason(attributes.depth);
        return nullptr;
    }
    const Channel red = ChannelOf(visual->red_mask), green = ChannelOf(visual->green_mask),
                  blue = ChannelOf(visual->blue_mask);
    if (red.bits < 5 || green.bits < 5 || blue.bits < 5 || red.bits > 16 || green.bits > 16 ||
        blue.bits > 16 || red.shift + red.bits > 32 || green.shift + green.bits > 32 ||
        blue.shift + blue.bits > 32) {
        *why = "the window's visual has a colour layout the CPU lookup cannot write";
        return nullptr;
    }
    auto presenter = std::make_unique<X11ImagePresenter>(display, id, width, height, red, green, blue);
    if (!presenter->Open(visual, attributes.depth, why)) return nullptr;
    return presenter;
}

namespace {

bool ColourMapVisualFits(const Visual* visual, int depth) {
    if (visual->c_class != DirectColor || visual->map_entries < 256 || depth > 32) return false;
    for (unsigned long mask : {visual->red_mask, visual->green_mask, visual->blue_mask}) {
        const Channel c = ChannelOf(mask);
        if (c.bits < 8 || c.shift + c.bits > 32) return false;
    }
    return true;
}

} // namespace

unsigned long ColourMapVisualId(Display* display, std::string* why) {
    const int screen = DefaultScreen(display);
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.c_class = DirectColor;
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count);
    unsigned long id = 0;
    for (int pass = 0; pass < 2 && !id; ++pass)
        for (int i = 0; i < count && !id; ++i)
            if ((pass == 1 || visuals[i].depth == DefaultDepth(display, screen)) &&
                ColourMapVisualFits(visuals[i].visual, visuals[i].depth))
                id = visuals[i].visualid;
    if (visuals) XFree(visuals);
    if (!id) *why = "the X screen has no DirectColor visual with 256 cells of 8 bits or more per channel";
    return id;
}

std::unique_ptr<present::Presenter> CreateX11ColourMapPresenter(Display* display, Window window, int width,
                                                                int height, Colormap cells, bool install,
                                                                std::string* why) {
    X11Target target;
    if (!ReadTarget(display, window, &target, why)) return nullptr;
    const XWindowAttributes& attributes = target.attributes;
    if (!ColourMapVisualFits(attributes.visual, attributes.depth)) {
        *why = "the window's visual is not DirectColor with 256 cells of 8 bits or more per channel";
        return nullptr;
    }
    if (!cells || attributes.colormap != cells) {
        *why = "the window has no colour map of its own whose cells the saver may write";
        return nullptr;
    }
    auto presenter = std::make_unique<X11ImagePresenter>(
        target.display, target.window, width, height, ChannelOf(attributes.visual->red_mask),
        ChannelOf(attributes.visual->green_mask), ChannelOf(attributes.visual->blue_mask));
    if (!presenter->Open(attributes.visual, attributes.depth, why)) return nullptr;
    presenter->UseColourMap(cells, install);
    return presenter;
}

} // namespace vorla::host::x11
