// The CPU lookup for true-colour X11 visuals that SDL's window surface does not know, such as 30-bit
// (10-10-10) displays: the same re-colouring, through a table in the visual's own pixel layout, into
// a shared-memory image of the window's visual (a plain image where the server cannot share memory),
// put into the window as SDL's surface would.
#include "host/sdl/presenter_x11_image.h"

#include "host/recolour/recolour.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vorla::host {
namespace {

// One channel of the visual: where its bits are and how many.
struct Channel {
    int shift = 0;
    int bits = 0;
};

// Counts the zeros below the mask's run of ones, then the ones: 0x3FF00000 gives shift 20 and 10
// bits. Bits left over after the run yield an empty Channel, which CreateX11ImagePresenter turns
// down for having fewer than 5 bits.
Channel ChannelOf(unsigned long mask) {
    Channel c;
    // Without this return a zero mask would keep the first loop running for ever.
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
    // The surplus low bits to drop: for 10 bits two copies make 16, so 6 go, and 0x80 becomes
    // 0x8080 >> 6 = 514 while 255 becomes 1023.
    const int extra = (bits + 7) / 8 * 8 - bits;
    return wide >> extra;
}

// Global because an Xlib error handler gets no pointer of the caller's; OpenShared clears it
// before attaching and reads it after the sync.
bool errorSeen = false;
int NoteError(Display*, XErrorEvent*) {
    errorSeen = true;
    return 0;
}

class X11ImagePresenter final : public Presenter {
  public:
    X11ImagePresenter(Display* display, Window window, int width, int height, Channel red, Channel green,
                      Channel blue)
        : display_(display), window_(window), width_(width), height_(height), red_(red), green_(green),
          blue_(blue) {}

    ~X11ImagePresenter() override {
        if (image_) {
            if (shared_) {
                // The server lets go of the segment first, and the sync makes sure it has done so
                // before the memory is unmapped here.
                XShmDetach(display_, &segment_);
                XSync(display_, False);
            }
            XDestroyImage(image_); // frees data too when it is ours
            if (shared_) shmdt(segment_.shmaddr);
        }
        // Outside the image's block, since Open can fail with the context made and no image.
        if (gc_) XFreeGC(display_, gc_);
    }

    // Must succeed once before Present, which uses image_ and gc_ unchecked. After a failure the
    // destructor frees whatever was made.
    bool Open(Visual* visual, int depth, std::string* why) {
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        // OpenShared reports failure only by leaving image_ null, which leads on to the plain
        // image.
        if (XShmQueryExtension(display_)) OpenShared(visual, depth);
        if (!image_) {
            image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                  static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
            // The size comes from bytes_per_line, which Xlib has just worked out with its padding;
            // calloc matches the free that XDestroyImage does.
            if (image_) image_->data = static_cast<char*>(std::calloc(image_->bytes_per_line, height_));
        }
        // The table holds 32-bit pixels, so an image of 16 bits a pixel is refused even where its
        // visual has enough colours.
        if (!image_ || !image_->data || image_->bits_per_pixel != 32) {
            *why = "cannot make an image of the window's visual";
            return false;
        }
        return true;
    }

    const char* Name() const override { return shared_ ? "cpu (X11 shared image)" : "cpu (X11 image)"; }

    void Present(const emu::ScreenView& view, const emu::ScreenChanges& changes) override {
        if (!view.indices || view.width != width_ || view.height != height_) return;
        int first = changes.firstRow, last = changes.lastRow;
        if (changes.palette || !primed_) {
            BuildTable(view.systemPalette);
            ++stats_.paletteUploads;
            primed_ = true;
        }
        // The first frame must cover the whole window, whatever rows the changes name.
        if (changes.palette || !shown_) {
            first = 0;
            last = height_;
        }
        if (first < last) {
            const auto start = std::chrono::steady_clock::now();
            // RecolourRows finds source rows by their absolute number but writes firstRow at the
            // destination's start. The destination is therefore advanced by first rows: with 7680
            // bytes a line, row 100 starts at byte 768000.
            RecolourRows(view.indices, view.width, width_, first, last, table_,
                         reinterpret_cast<uint8_t*>(image_->data) +
                             static_cast<long>(first) * image_->bytes_per_line,
                         image_->bytes_per_line);
            // Only whole frames are timed, so that the time per frame in the statistics is not an
            // average of unlike amounts of work.
            if (first == 0 && last == height_) {
                stats_.recolourSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++stats_.recolouredFrames;
            }
            stats_.rowsUploaded += last - first;
            stats_.bytesUploaded += 4LL * width_ * (last - first);
        } else {
            // The put below needs a real range: its height is cast to unsigned, so an empty or
            // reversed one must not reach it.
            first = 0; // shown again as it is
            last = height_;
        }
        if (shared_)
            XShmPutImage(display_, window_, gc_, image_, 0, first, 0, first, static_cast<unsigned>(width_),
                         static_cast<unsigned>(last - first), False);
        else
            XPutImage(display_, window_, gc_, image_, 0, first, 0, first, static_cast<unsigned>(width_),
                      static_cast<unsigned>(last - first));
        // The server has read the image before the next frame is written into it.
        XSync(display_, False);
        shown_ = true;
        ++stats_.frames;
    }

  private:
    void OpenShared(Visual* visual, int depth) {
        image_ = XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                                 static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        if (!image_) return;
        // The image header comes first because the segment's size depends on its line length.
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
        // shmat reports failure as -1, not as null, so a failed shmget is given the same value and
        // one test covers both.
        void* address = segment_.shmid >= 0 ? shmat(segment_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address == reinterpret_cast<void*>(-1)) {
            // A System V segment outlives the process unless it is removed.
            if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
            XDestroyImage(image_);
            image_ = nullptr;
            return;
        }
        // The library draws from the image's data pointer and detaching uses the segment's, so
        // both must hold the mapping.
        segment_.shmaddr = image_->data = static_cast<char*>(address);
        segment_.readOnly = False;
        // A server on another machine refuses the segment: then the plain image it is.
        XSync(display_, False);
        // The sync before this delivers errors of earlier requests to the previous handler, so
        // that they are not taken for a refused attach.
        errorSeen = false;
        XErrorHandler previous = XSetErrorHandler(NoteError);
        const Bool attached = XShmAttach(display_, &segment_);
        // XShmAttach only queues the request; its refusal arrives during this round trip, while
        // NoteError is still installed.
        XSync(display_, False);
        XSetErrorHandler(previous);
        shmctl(segment_.shmid, IPC_RMID, nullptr); // gone once both sides detach
        if (!attached || errorSeen) {
            // The data is mapped memory and not the heap's, so it is taken out of the image and
            // released by shmdt.
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
            shmdt(address);
            return;
        }
        shared_ = true;
    }

    // Each entry is a finished pixel, its channels widened and moved into place: with red at shift
    // 20 and 10 bits, full red is 1023 << 20 = 0x3FF00000.
    void BuildTable(const PALETTEENTRY* palette) {
        for (int i = 0; i < 256; ++i)
            table_[i] = (Widen(palette[i].peRed, red_.bits) << red_.shift) |
                        (Widen(palette[i].peGreen, green_.bits) << green_.shift) |
                        (Widen(palette[i].peBlue, blue_.bits) << blue_.shift);
    }

    // Display and window are borrowed: the destructor frees neither, so both must outlive the
    // presenter.
    Display* display_;
    Window window_;
    int width_;
    int height_;
    Channel red_, green_, blue_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    // The shared image keeps a pointer to this structure, so it must stay at its address as long
    // as the image lives.
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    bool primed_ = false;
    bool shown_ = false;
    uint32_t table_[256] = {};
};

} // namespace

// SDL's pixel format decides first if it is known and too poor; otherwise the X visual does. False
// also covers a window that cannot be examined, leaving the refusal to whoever makes the
// presenter.
bool DisplayHasTooFewColours(SDL_Window* window, std::string* why) {
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (format != SDL_PIXELFORMAT_UNKNOWN &&
        (SDL_ISPIXELFORMAT_INDEXED(format) || SDL_BITSPERPIXEL(format) < 15)) {
        *why = TooFewColoursReason(SDL_BITSPERPIXEL(format));
        return true;
    }
    SDL_SysWMinfo info;
    // SDL fills in the window information only if the caller has stated its version.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.visual)
        return false;
    const int visualClass = attributes.visual->c_class;
    // A TrueColor visual of depth 24 passes here, an 8-bit PseudoColor one does not.
    if ((visualClass == TrueColor || visualClass == DirectColor) && attributes.depth >= 15) return false;
    *why = TooFewColoursReason(attributes.depth);
    return true;
}

std::unique_ptr<Presenter> CreateX11ImagePresenter(SDL_Window* window, int width, int height,
                                                   std::string* why) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        *why = "not an X11 window";
        return nullptr;
    }
    Display* display = info.info.x11.display;
    const Window id = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes) || !attributes.visual) {
        *why = "cannot read the window's visual";
        return nullptr;
    }
    Visual* visual = attributes.visual;
    if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || attributes.depth < 15) {
        *why = TooFewColoursReason(attributes.depth);
        return nullptr;
    }
    const Channel red = ChannelOf(visual->red_mask), green = ChannelOf(visual->green_mask),
                  blue = ChannelOf(visual->blue_mask);
    // The upper limits keep every shifted channel inside a 32-bit table entry: 10 bits at shift 20
    // end at 30 and pass.
    if (red.bits < 5 || green.bits < 5 || blue.bits < 5 || red.bits > 16 || green.bits > 16 ||
        blue.bits > 16 || red.shift + red.bits > 32 || green.shift + green.bits > 32 ||
        blue.shift + blue.bits > 32) {
        *why = "the window's visual has a colour layout the CPU lookup cannot write";
        return nullptr;
    }
    auto presenter = std::make_unique<X11ImagePresenter>(display, id, width, height, red, green, blue);
    // Open has already set the reason, and dropping the presenter frees what it had made.
    if (!presenter->Open(visual, attributes.depth, why)) return nullptr;
    return presenter;
}

} // namespace vorla::host
