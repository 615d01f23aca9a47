// The CPU presenter: a 256-entry lookup straight into the window's own framebuffer (on X11 the shared
// memory image the server reads), so a frame costs the lookup and one transfer and nothing else. A
// palette change re-colours the whole frame; drawn rows alone re-colour and transfer only themselves.
// When the window's size no longer matches the display (a resized window), the frame is re-coloured
// into an ARGB8888 staging surface and scaled into the window.
#include "host/sdl/frame_rate_overlay.h"
#include "host/sdl/sdl_presenters.h"
#include "host/sdl/sdl_x11.h"
#include "host/x11/presenter_x11_image.h"
#include "present/recolour.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace vorla::host::sdl {
namespace {

bool IsXrgb32(const SDL_Surface* surface) {
    const Uint32 f = surface->format->format;
    return f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888;
}

class CpuPresenter final : public present::Presenter {
  public:
    CpuPresenter(SDL_Window* window, int width, int height)
        : window_(window), width_(width), height_(height),
          name_(std::string("cpu, kernel ") + present::RecolourKernelName(present::DefaultRecolourKernel(
                                                  static_cast<long>(width) * height))) {}
    ~CpuPresenter() override {
        if (staging_) SDL_FreeSurface(staging_);
    }

    const char* Name() const override { return name_.c_str(); }

    void Present(const emu::ScreenView& view, const emu::ScreenChanges& changes) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || !view.indices || view.width != width_ || view.height != height_) return;
        const bool direct = surface->w == width_ && surface->h == height_ && IsXrgb32(surface);
        if (!direct && !staging_) {
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!staging_) return;
        }
        SDL_Surface* target = direct ? surface : staging_;
        // A new window surface (after a resize) holds nothing of ours yet.
        const bool fresh = target != lastTarget_ || surface->w != lastW_ || surface->h != lastH_;
        lastTarget_ = target;
        lastW_ = surface->w;
        lastH_ = surface->h;

        int first = changes.firstRow, last = changes.lastRow;
        if (changes.palette || !primed_) {
            present::BuildArgbTable(view.systemPalette, table_);
            ++stats_.paletteUploads;
            primed_ = true;
        }
        if (changes.palette || fresh) {
            first = 0;
            last = height_;
        }
        if (!overlay_.empty() && direct) {
            // The picture under the overlay comes back before the overlay is drawn again.
            const int top = OverlayTop(height_, OverlayScale(height_));
            first = first < last ? std::min(first, top) : top;
            last = height_;
        }
        if (first < last) {
            if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
            const auto start = std::chrono::steady_clock::now();
            present::RecolourRows(view.indices, view.width, width_, first, last, table_,
                                  static_cast<uint8_t*>(target->pixels) +
                                      static_cast<long>(first) * target->pitch,
                                  target->pitch);
            if (first == 0 && last == height_) {
                stats_.recolourSeconds += SecondsSince(start);
                if (measureCopies_ && stats_.copiedFrames < CopiedFrames) TimeCopy(target);
                ++stats_.recolouredFrames;
            }
            if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
            stats_.rowsUploaded += last - first;
            stats_.bytesUploaded += 4LL * width_ * (last - first);
        }
        if (!overlay_.empty()) {
            const std::vector<SDL_Rect> rects = OverlayRects(overlay_, surface->h, OverlayScale(surface->h));
            for (size_t i = 0; i < rects.size(); ++i)
                SDL_FillRect(surface, &rects[i],
                             i == 0 ? SDL_MapRGB(surface->format, 0, 0, 0)
                                    : SDL_MapRGB(surface->format, 255, 255, 255));
        }
        if (direct && first < last && !fresh && !redrawAll_) {
            const SDL_Rect rows{0, first, width_, last - first};
            SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
        } else {
            if (!direct) SDL_BlitScaled(staging_, nullptr, surface, nullptr);
            SDL_UpdateWindowSurface(window_);
        }
        redrawAll_ = false;
        ++stats_.frames;
    }

  private:
    static constexpr long CopiedFrames = 16;

    static double SecondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // A memcpy of the frame just written (its 32-bit rows, as the lookup wrote them) into a buffer of
    // the same size.
    void TimeCopy(const SDL_Surface* target) {
        const size_t bytes = static_cast<size_t>(target->pitch) * height_;
        copy_.resize(bytes);
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(copy_.data(), target->pixels, bytes);
        stats_.copySeconds += SecondsSince(start);
        ++stats_.copiedFrames;
    }

    SDL_Window* window_;
    int width_;
    int height_;
    std::string name_; // "cpu, kernel <the re-colouring kernel's name>"
    bool primed_ = false;
    bool redrawAll_ = true;
    SDL_Surface* staging_ = nullptr;
    const SDL_Surface* lastTarget_ = nullptr;
    int lastW_ = 0;
    int lastH_ = 0;
    uint32_t table_[256] = {};
    std::vector<uint8_t> copy_;
};

} // namespace

bool DisplayHasTooFewColours(SDL_Window* window, std::string* why) {
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (format != SDL_PIXELFORMAT_UNKNOWN &&
        (SDL_ISPIXELFORMAT_INDEXED(format) || SDL_BITSPERPIXEL(format) < 15)) {
        *why = x11::TooFewColoursReason(SDL_BITSPERPIXEL(format));
        return true;
    }
    const SdlX11 x11 = X11OfSdlWindow(window);
    return x11.display && x11::VisualHasTooFewColours(x11.display, x11.window, why);
}

std::unique_ptr<present::Presenter> CreateCpuPresenter(SDL_Window* window, int width, int height,
                                                       std::string* why) {
    // Displays of too few colours were refused before any presenter is tried (DisplayHasTooFewColours).
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (format != SDL_PIXELFORMAT_UNKNOWN) {
        // The window surface must be the X server's shared image itself, not SDL's default of an
        // OpenGL renderer behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(window)) return std::make_unique<CpuPresenter>(window, width, height);
        *why = SDL_GetError();
    }
    // A layout SDL does not know (30-bit 10-10-10): the lookup writes the visual's own pixels.
    std::string imageWhy = "not an X11 window";
    const SdlX11 x11 = X11OfSdlWindow(window);
    if (x11.display)
        if (auto presenter = x11::CreateX11ImagePresenter(x11.display, x11.window, width, height, &imageWhy))
            return presenter;
    *why = format == SDL_PIXELFORMAT_UNKNOWN ? imageWhy : *why + "; " + imageWhy;
    return nullptr;
}

} // namespace vorla::host::sdl
